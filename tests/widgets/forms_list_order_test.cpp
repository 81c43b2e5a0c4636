// The order of the names in the file list: letter by letter in either case, a name before
// the longer names that begin with it, and names of the same letters in the order of their
// bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_harness.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox::forms {
namespace {

const FormTemplate kFilesWindow{
    "Files", 20, 40, {{"Files", ControlKind::kFileList, 1, 1, 14, 16, 0, "*.*"}}, "", "",
};

TEST(FileListOrder, AShorterNameComesBeforeTheLongerOnesThatBeginWithIt) {
  struct Case {
    const char* name;
    std::vector<std::string> made;    // the files, in the order they are made
    std::vector<std::string> listed;  // as the list holds them
  };
  const Case cases[] = {
      {"AB before ABC", {"ABC", "AB"}, {"AB", "ABC"}},
      {"ab before ABC: letters in either case", {"ABC", "ab"}, {"ab", "ABC"}},
      {"ABC before abd", {"abd", "ABC"}, {"ABC", "abd"}},
      {"AB before ab: the same letters, in the order of their bytes", {"ab", "AB"}, {"AB", "ab"}},
      {"AB before AB.DAT", {"AB.DAT", "AB"}, {"AB", "AB.DAT"}},
      {"AB.DAT before ABC.DAT", {"ABC.DAT", "AB.DAT"}, {"AB.DAT", "ABC.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProgramHarness p;
    for (const std::string& name : c.made) std::ofstream(name).put('x');
    Desktop desktop(p.console());
    desktop.SetMountTable("");
    Form form(desktop, kFilesWindow);
    const FileListBox& files = form.Get<FileListBox>("Files");
    std::vector<std::string> listed;
    for (int i = 0; i < files.ListCount(); ++i) listed.push_back(files.List(i));
    EXPECT_EQ(listed, c.listed);
  }
}

}  // namespace
}  // namespace reelbox::forms
