// Any text set as the file list's selected name, read from a small directory tree: the list
// always stands on a directory, an error is always error 76, and the program's current
// directory never moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/headless.hpp"
#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace fs = std::filesystem;
using namespace reelbox;
using namespace reelbox::forms;

namespace {

const fs::path& Tree() {
  static const testing::TempDir temp;
  static const fs::path root = [] {
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "SUB" / "DEEP");
    fs::create_directories(dir / "lower case");
    for (const char* name :
         {"A.DAT", "B.DAT", "README", "SUB/C.DAT", "SUB/DEEP/D.DAT", "lower case/e.dat"}) {
      std::ofstream(dir / name).put('x');
    }
    return dir;
  }();
  return root;
}

const FormTemplate kWindow{
    "Names", 20, 40, {{"Files", ControlKind::kFileList, 1, 1, 14, 16, 0, "*.*"}}, "", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& tree = Tree();
  static const fs::path start = fs::current_path();
  if (size > 200) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Kept inside relative paths: the rule is the same, and the fuzzer stays out of /proc.
  while (!text.empty() && text[0] == '/') text.erase(0, 1);
  if (text.find('\0') != std::string::npos) return 0;

  HeadlessConsole h;
  Desktop desktop(h.console);
  desktop.SetMountTable("");
  Form form(desktop, kWindow);
  FileListBox& files = form.Get<FileListBox>("Files");
  int double_clicks = 0;
  files.on_double_click = [&] { ++double_clicks; };
  files.SetPath(tree.string());
  const int failed = testing::ErrorOf([&] { files.SetFileName(text); });
  if (failed != 0 && failed != error::kPathNotFound) std::abort();
  if (!fs::is_directory(files.Path())) std::abort();
  if (fs::current_path() != start) std::abort();
  if (double_clicks > 1) std::abort();
  if (double_clicks == 1 && files.FileName().empty()) std::abort();
  return 0;
}
