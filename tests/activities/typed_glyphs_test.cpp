// A character typed as its glyph is text wherever text is typed: "§", "¶", "☺", "♪", "⌂" and
// the other glyphs of codes 1 to 31 and 127 are stored as those codes, while Backspace, Tab,
// Enter and Esc typed as keys keep their meaning.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "activities/add_records.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "text/text.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/dialogs.hpp"
#include "widgets/line_editor.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;

/// One step of typing: UTF-8 text typed on the terminal, or a key.
struct Step {
  std::string glyphs{};
  std::optional<Key> key{};
};

void Type(HeadlessTerminal& terminal, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.key) {
      terminal.Press(*step.key);
    } else {
      terminal.TypeGlyphs(step.glyphs);
    }
  }
}

/// ADD: the steps typed at the Title prompt (ReadLine), then Enter; the Title stored.
std::string TypedIntoAdd(const std::vector<Step>& steps) {
  ProgramHarness p;
  Type(p.terminal(), steps);
  p.terminal().Type("\r\r\r\r\r\r").Type("\ry");  // the other fields, then quit adding
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  const std::string slot = testing::SlotBytes("VIDEO1.DAT", 1);
  return std::string(TrimTrailing(std::string_view(slot).substr(0, kFieldWidth)));
}

/// The line editor of the record editor's Title: the text read, or "(aborted)" for Esc.
std::string TypedIntoLineEditor(const std::vector<Step>& steps, bool esc) {
  ProgramHarness p;
  Type(p.terminal(), steps);
  if (!esc) p.terminal().Press(keys::kEnter);
  p.console().SetViewport(5, 23);
  const LineEdit edit = LineEditor(p.console(), 10, 17, 78);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  return edit.aborted ? "(aborted)" : edit.text;
}

/// The text box of a forms window, as CREATE asks for a file name: the text given on Enter,
/// or "(cancelled)" for Esc.
std::string TypedIntoTextBox(const std::vector<Step>& steps, bool esc) {
  ProgramHarness p;
  Type(p.terminal(), steps);
  if (!esc) p.terminal().Press(keys::kEnter);
  forms::Desktop desktop(p.console());
  desktop.TakeBackdrop();
  const std::optional<std::string> text = forms::InputBox(desktop, "A name:", "Create New File");
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  return text.value_or("(cancelled)");
}

TEST(TypedGlyphs, AreStoredAsTheirCodesWhileControlKeysKeepTheirMeaning) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool esc;  // ends with Esc: the editor and the box end without Enter
    std::string add, line_editor, text_box;
  };
  const Key backspace = keys::kBackspace;
  const Case cases[] = {
      {"a section sign",
       {{"Chapter § 2"}},
       false,
       "Chapter \x15 2",
       "Chapter \x15 2",
       "Chapter \x15 2"},
      {"pilcrow, smiling face, note, house",
       {{"¶☺♪⌂"}},
       false,
       "\x14\x01\x0D\x7F",
       "\x14\x01\x0D\x7F",
       "\x14\x01\x0D\x7F"},
      {"the glyphs of Backspace, Tab, Esc and Enter are characters",
       {{"◘○←♪"}},
       false,
       "\x08\x09\x1B\x0D",
       "\x08\x09\x1B\x0D",
       "\x08\x09\x1B\x0D"},
      {"Backspace typed as a key takes the glyph back",
       {{"ab§"}, {"", backspace}, {"c"}},
       false,
       "abc",
       "abc",
       "abc"},
      {"Tab typed as a key: refused, starts the field again, moves to OK",
       {{"a§"}, {"", keys::kTab}, {"b"}},
       false,
       "a\x15"
       "b",
       "b",
       "a\x15"},
      {"Esc typed as a key: empties the line, ends the edit, cancels",
       {{"a§"}, {"", keys::kEsc}},
       true,
       "",
       "(aborted)",
       "(cancelled)"},
      {"Esc, then more typed",
       {{"a§"}, {"", keys::kEsc}, {"♪b"}},
       false,
       "\x0D"
       "b",
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expectation leaves that way out: a Title left empty asks to quit adding, and
    // keys typed after an Esc that ends the edit or the box would be left unread.
    if (!c.add.empty()) {
      EXPECT_EQ(TypedIntoAdd(c.steps), c.add);
    }
    if (!c.line_editor.empty()) {
      EXPECT_EQ(TypedIntoLineEditor(c.steps, c.esc), c.line_editor);
    }
    if (!c.text_box.empty() || c.esc) {
      EXPECT_EQ(TypedIntoTextBox(c.steps, c.esc), c.text_box);
    }
  }
}

TEST(TypedGlyphs, ChapterSectionTwoIsStoredWithByte21) {
  ProgramHarness p;
  p.terminal().TypeGlyphs("Chapter § 2\r").Type("\r\r\r\r\r").Type("\ry");
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
  EXPECT_EQ(testing::SlotBytes("VIDEO1.DAT", 1),
            testing::RecordBytes(testing::MakeRecord({"Chapter \x15 2", "", "", "", "", ""})));
  EXPECT_EQ(p.terminal().BellCount(), 0);  // nothing typed was refused
}

}  // namespace
}  // namespace reelbox
