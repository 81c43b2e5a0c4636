#pragma once

#include <optional>
#include <string>

#include "store/program_state.hpp"
#include "widgets/forms/controls.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/file_lists.hpp"
#include "widgets/forms/form.hpp"

namespace reelbox {

/// The caption `Label1` gives a directory, in code page 437: the directory itself, or, when
/// that is longer than 30 characters, the root, ".../" and the directory's last component.
std::string DirectoryCaption(const std::string& directory);

/// The template of the file-selection window: 21 rows by 66 columns, "Select a File".
const forms::FormTemplate& GetfileTemplate();

/// The file-selection window "Select a File", loaded afresh from its template for each
/// opening: the user picks a data file by drive, directory and name. It keeps `TextSource`
/// (what last filled the filename box) and the directory last used on each drive from one
/// opening to the next, and never changes the program's current directory.
class Getfile {
 private:
  ProgramState& state_;
  forms::Desktop& desktop_;
  forms::Form form_;
  std::optional<std::string> chosen_;

 public:
  Getfile(ProgramState& state, forms::Desktop& desktop);

  /// Shows the window modally; returns once it is hidden or unloaded, with the path of the
  /// file chosen, or nothing when none was.
  std::optional<std::string> Show() {
    form_.Show();
    return chosen_;
  }
  /// Unloads the window.
  void Unload() { form_.Unload(); }
  forms::Form& Form() { return form_; }

  forms::Label& Label1;
  forms::Label& Label2;
  forms::Label& Label3;
  forms::Label& Label4;
  forms::Label& Label5;
  forms::TextBox& Text1;
  forms::FileListBox& File1;
  forms::DirListBox& Dir1;
  forms::DriveListBox& Drive1;
  forms::CommandButton& Command1;
  forms::CommandButton& Command2;

 private:
  void Opening();
  void ShowTheDirectory();
  void RememberTheDirectory();
  std::string DirectoryOnDrive(const std::string& drive);
  std::string ClickedName() const;
  void FileClicked();
  void FileDoubleClicked();
  void DirectoryChanged();
  void DriveChanged();
  void OkClicked();
  void CancelClicked();
};

}  // namespace reelbox
