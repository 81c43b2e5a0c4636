#include "store/getfile.hpp"

#include "console/platform_error.hpp"
#include "files/paths.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
#include "widgets/forms/dialogs.hpp"

namespace reelbox {
namespace {

using forms::ControlKind;

constexpr std::size_t kLongestCaption = 30;

// Runs one step of a handler whose errors sound a beep and go on with the next step.
template <class Step>
void BeepOnError(Console& con, Step step) {
  try {
    step();
  } catch (const PlatformError&) {
    con.Beep();
  }
}

}  // namespace

std::string DirectoryCaption(const std::string& directory) {
  const std::string shown = Utf8ToCp437Shown(directory);
  if (shown.size() <= kLongestCaption) return shown;
  return "/.../" + LastComponent(shown);
}

const forms::FormTemplate& GetfileTemplate() {
  static const forms::FormTemplate kTemplate{
      "Select a File",
      21,
      66,
      {
          {"Label1", ControlKind::kLabel, 4, 21, 1, 31, 0, "Label1"},
          {"Label2", ControlKind::kLabel, 2, 3, 1, 11, 1, "Filename:"},
          {"Label3", ControlKind::kLabel, 4, 3, 1, 9, 2, "Files:"},
          {"Label4", ControlKind::kLabel, 6, 21, 1, 17, 3, "Directories:"},
          {"Label5", ControlKind::kLabel, 7, 49, 1, 12, 4, "Drives:"},
          {"Text1", ControlKind::kTextBox, 1, 14, 3, 38, 5, "Text1"},
          {"File1", ControlKind::kFileList, 5, 2, 14, 16, 6, "*.*"},
          {"Dir1", ControlKind::kDirList, 7, 19, 12, 27, 7, ""},
          {"Drive1", ControlKind::kDriveList, 8, 49, 1, 13, 8, ""},
          {"Command1", ControlKind::kCommandButton, 1, 54, 3, 8, 9, "OK"},
          {"Command2", ControlKind::kCommandButton, 4, 54, 3, 8, 10, "Cancel"},
      },
      "Command1",
      "Command2",
  };
  return kTemplate;
}

Getfile::Getfile(ProgramState& state, forms::Desktop& desktop)
    : state_(state),
      desktop_(desktop),
      form_(desktop, GetfileTemplate()),
      Label1(form_.Get<forms::Label>("Label1")),
      Label2(form_.Get<forms::Label>("Label2")),
      Label3(form_.Get<forms::Label>("Label3")),
      Label4(form_.Get<forms::Label>("Label4")),
      Label5(form_.Get<forms::Label>("Label5")),
      Text1(form_.Get<forms::TextBox>("Text1")),
      File1(form_.Get<forms::FileListBox>("File1")),
      Dir1(form_.Get<forms::DirListBox>("Dir1")),
      Drive1(form_.Get<forms::DriveListBox>("Drive1")),
      Command1(form_.Get<forms::CommandButton>("Command1")),
      Command2(form_.Get<forms::CommandButton>("Command2")) {
  form_.on_load = [this] { Opening(); };
  Text1.on_change = [this] { state_.TextSource = 0; };
  Text1.on_key_press = [](int& KeyAscii) {
    KeyAscii = static_cast<unsigned char>(UpperAscii(static_cast<char>(KeyAscii)));
  };
  File1.on_click = [this] { FileClicked(); };
  File1.on_double_click = [this] { FileDoubleClicked(); };
  Dir1.on_click = [this] { state_.TextSource = 2; };
  Dir1.on_change = [this] { DirectoryChanged(); };
  Drive1.on_change = [this] { DriveChanged(); };
  Command1.on_click = [this] { OkClicked(); };
  Command2.on_click = [this] { CancelClicked(); };
}

void Getfile::Opening() {
  form_.SetLeft((form_.ScreenColumns() - 66) / 2);
  form_.SetTop((form_.ScreenRows() - 21 + 2) / 2);
  if (!state_.CurrentPath.empty()) {
    try {
      File1.SetFileName(state_.CurrentPath + "/");
      Dir1.SetPath(File1.Path());
    } catch (const PlatformError&) {
      // The directory of the file in use cannot be reached: open on the current directory.
      const std::string here = desktop_.OpeningDirectory();
      Dir1.SetPath(here);
      File1.SetPath(here);
    }
  }
  File1.SetPattern("*.*");
  ShowTheDirectory();
  RememberTheDirectory();
  Text1.SetText(File1.Pattern());
  state_.TextSource = 2;
  chosen_.reset();
}

void Getfile::ShowTheDirectory() { Label1.SetCaption(DirectoryCaption(Dir1.Path())); }

void Getfile::RememberTheDirectory() {
  state_.DriveDirectories[desktop_.DriveOf(Dir1.Path())] = Dir1.Path();
}

std::string Getfile::ClickedName() const {
  // The box shows the name clicked in the list's glyphs; the list has its bytes on the disk.
  const std::string name = File1.FileName();
  if (!name.empty() && Utf8ToCp437Shown(name) == Text1.Text()) return name;
  return Cp437ToUtf8(Text1.Text());
}

void Getfile::FileClicked() {
  Text1.SetText(Utf8ToCp437Shown(File1.FileName()));
  state_.TextSource = 1;
}

void Getfile::FileDoubleClicked() {
  std::string path;
  if (state_.TextSource == 0) {
    // Raised by OK through the name typed in the box.
    path = JoinPath(File1.Path(), File1.FileName());
  } else {
    path = JoinPath(Dir1.Path(), ClickedName());
  }
  chosen_ = path;
  form_.Hide();
}

void Getfile::DirectoryChanged() {
  ShowTheDirectory();
  RememberTheDirectory();
  File1.SetFileName(JoinPath(Dir1.Path(), File1.Pattern()));
  Drive1.SetDrive(Dir1.Path());
  Text1.SetText(File1.Pattern());
  state_.TextSource = 2;
}

std::string Getfile::DirectoryOnDrive(const std::string& drive) {
  const auto last = state_.DriveDirectories.find(drive);
  if (last != state_.DriveDirectories.end() && IsDirectory(last->second) &&
      desktop_.DriveOf(last->second) == drive)
    return last->second;
  return drive;
}

void Getfile::DriveChanged() {
  try {
    // The drive list follows the directory list onto the drive of its directory; only a drive
    // chosen in the list moves the directory list, to where it last stood on that drive.
    if (Drive1.Drive() != desktop_.DriveOf(Dir1.Path()))
      Dir1.SetPath(DirectoryOnDrive(Drive1.Drive()));
    Text1.SetText(File1.Pattern());
    state_.TextSource = 2;
  } catch (const PlatformError& e) {
    switch (e.number()) {
      case error::kDeviceIoError:
      case error::kBadFileName:
      case error::kDeviceUnavailable:
      case error::kDiskNotReady:
        forms::MsgBox(desktop_, "Error accessing Drive " + Utf8ToCp437Shown(Drive1.Drive()),
                      "Error!");
        break;
      default: break;
    }
  }
}

void Getfile::OkClicked() {
  Console& con = desktop_.console();
  switch (state_.TextSource) {
    case 0:
      // The box holds code page 437; names on the disk are UTF-8.
      BeepOnError(con, [&] { File1.SetFileName(Cp437ToUtf8(Text1.Text())); });
      if (chosen_) {
        form_.Unload();
        return;
      }
      BeepOnError(con, [&] { Dir1.SetPath(File1.Path()); });
      break;
    case 2:
      BeepOnError(con, [&] { Dir1.SetPath(Dir1.List(Dir1.ListIndex())); });
      BeepOnError(con, [&] { ShowTheDirectory(); });
      BeepOnError(con, [&] { RememberTheDirectory(); });
      BeepOnError(con, [&] { File1.SetFileName(JoinPath(Dir1.Path(), File1.Pattern())); });
      BeepOnError(con, [&] { Drive1.SetDrive(Dir1.Path()); });
      BeepOnError(con, [&] {
        Text1.SetText(File1.Pattern());
        state_.TextSource = 2;
      });
      break;
    case 1:
      chosen_ = JoinPath(Dir1.Path(), ClickedName());
      form_.Unload();
      break;
    default: break;
  }
}

void Getfile::CancelClicked() {
  chosen_.reset();
  form_.Unload();
}

}  // namespace reelbox
