#pragma once

// The window of the forms layer's tests: a label, two buttons, a file list and a text box on
// a plain screen, with its events counted.

#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/program_harness.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {

// Placed at left 0, top 0: a control's inside row r and column c stand on screen row r + 2,
// column c + 2.
inline const FormTemplate kTestWindow{
    "Test",
    20,
    60,
    {
        {"Title", ControlKind::kLabel, 0, 30, 1, 10, 4, "Hello"},
        {"OK", ControlKind::kCommandButton, 1, 42, 3, 8, 2, "OK"},
        {"Cancel", ControlKind::kCommandButton, 5, 42, 3, 8, 3, "Cancel"},
        {"Files", ControlKind::kFileList, 4, 2, 8, 16, 1, "*.*"},
        {"Name", ControlKind::kTextBox, 1, 2, 3, 20, 0, "start"},
    },
    "OK",
    "Cancel",
};

/// A test window over a plain screen, with its events counted.
struct Window {
  Window() : desktop(p.console()) {
    Console& con = p.console();
    con.SetColour(7, 1);
    con.ResetViewport();
    con.ClearViewport();
    con.WriteAt(25, 1, "the screen under the windows");
    con.SetColour(7, 0);
    con.SetCursor(false);
    desktop.TakeBackdrop();
  }
  Form& Load() {
    form = std::make_unique<Form>(desktop, kTestWindow);
    form->Get<CommandButton>("OK").on_click = [this] {
      ++ok;
      form->Unload();
    };
    form->Get<CommandButton>("Cancel").on_click = [this] {
      ++cancel;
      form->Hide();
    };
    FileListBox& files = form->Get<FileListBox>("Files");
    files.on_click = [this, &files] { clicks.push_back(files.FileName()); };
    files.on_double_click = [this, &files] { double_clicks.push_back(files.FileName()); };
    return *form;
  }
  std::string FocusName() const { return form->Focused() ? form->Focused()->Name() : ""; }

  testing::ProgramHarness p;
  Desktop desktop;
  std::unique_ptr<Form> form;
  int ok = 0;
  int cancel = 0;
  std::vector<std::string> clicks;
  std::vector<std::string> double_clicks;
};

}  // namespace reelbox::forms
