#include "app/main_loop.hpp"

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "app/main_frame.hpp"
#include "app/title_screens.hpp"
#include "console/platform_error.hpp"
#include "reports/instructions.hpp"
#include "reports/print_database.hpp"
#include "store/create_file.hpp"
#include "store/load_file.hpp"
#include "store/named_file.hpp"
#include "widgets/menu_box.hpp"
#include "widgets/message_box.hpp"

namespace reelbox {
namespace {

const Menu kMainMenu{.first_row = 10,
                     .title = "Main Menu",
                     .highlight_fore = 15,
                     .highlight_back = 1,
                     .items = {"ADD to Database", "SEARCH/VIEW/EDIT Database", "PRINT Database",
                               "LOAD Database File", "CREATE new data-file", "SHELL to DOS",
                               "Instructions", "QUIT"}};

void WriteModeTag(Console& con, const char* tag) {
  con.SetColour(7, 1);
  con.WriteAt(3, 44, tag);
}

void CommandShell(Console& con, const ProgramState& state) {
  con.SetColour(7, 0);
  con.ClearViewport();
  con.WriteLine("Type 'EXIT' to return to Program");
  con.RunCommandShell();
  try {
    con.ChangeDrive(state.StartDrive);
    con.ChangeDirectory(state.StartDirectory);
  } catch (const PlatformError&) {
    // The start-up directory went away meanwhile: the program goes on where it is.
  }
}

}  // namespace

void RunMainLoop(Console& con, ProgramState& state, DataFile& file) {
  for (;;) {
    con.SetPages(0, 0);
    DrawMainFrame(con, state);
    WriteModeTag(con, "MAIN   ");
    const int choice = MenuBox(con, kMainMenu);

    struct Activity {
      const char* tag;
      void (*run)(Console&, ProgramState&, DataFile&);
    };
    static constexpr Activity kActivities[] = {
        {"ADD   ", AddRecords},   {"SEARCH", SearchActivity},     {"PRINT ", PrintDatabase},
        {"LOAD  ", LoadDataFile}, {"NEWFILE", CreateNewDataFile},
    };
    if (choice >= 1 && choice <= 5) {
      const Activity& activity = kActivities[choice - 1];
      WriteModeTag(con, activity.tag);
      con.SetColour(std::nullopt, 0);
      activity.run(con, state, file);
    } else if (choice == 6) {
      CommandShell(con, state);
    } else if (choice == 7) {
      ShowInstructions(con);
    } else if (choice == 8) {
      WriteModeTag(con, "QUIT   ");
      if (ShowMessage(con, "Quit?", 15, 3, Buttons::kYesNo) == Answer::kNo) continue;
      con.MouseHide();
      con.ClearViewport();
      return;
    } else {
      return;
    }
  }
}

void RunProgram(Console& console, const std::optional<std::string>& named_file) {
  ShowTitleScreen(console);
  ProgramState state;
  state.StartDirectory = console.CurrentDirectory();
  state.StartDrive = "/";  // the root plays the part of the start-up drive
  console.SetCursor(false);
  DataFile file;
  if (named_file) {
    // The first screen, with the file named in the header, and a refusal over it.
    const FileInUse before = NameDataFile(state, *named_file);
    console.SetPages(0, 0);
    DrawMainFrame(console, state);
    WriteModeTag(console, "MAIN   ");
    console.SetColour(std::nullopt, 0);
    CheckNamedDataFile(console, state, file, before);
  }
  RunMainLoop(console, state, file);
  ShowExitScreen(console);
}

}  // namespace reelbox
