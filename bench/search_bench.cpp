// The search through a full data file (32000 slots) that matches nothing, on the real
// terminal backend over a pseudo-terminal and the system clock, against plain reads of the
// same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "activities/search.hpp"
#include "app/main_frame.hpp"
#include "bench_support.hpp"
#include "console/console.hpp"
#include "console/posix_platform.hpp"
#include "console/posix_terminal.hpp"
#include "store/data_file.hpp"
#include "store/program_state.hpp"

namespace reelbox::bench {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr char kNothing[] = "zzzz";  // found in no record of the file

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

/// The file, a console on a pseudo-terminal and the program-wide state, for one run.
struct SearchRig {
  TempDir dir;
  std::filesystem::path file = dir.path() / "FULL.DAT";
  PtyPeer peer;
  PosixTerminal terminal{peer.slave(), peer.slave()};
  SystemClock clock;
  SpoolerPrinter printer;
  PosixShell shell;
  Console console{terminal, clock, printer, shell};
  ProgramState state;
  DataFile data_file;

  SearchRig() {
    WriteNumberedFile(file, kMaxSlots);
    state.CurrentPath = file.string();
    state.CurrentFile = "FULL.DAT";
  }

  struct Times {
    double to_end_of_file_ms;   // Enter to the end-of-file line
    double to_final_screen_ms;  // Enter to "Press Any Key to return to main menu..."
  };

  /// One search as the user makes it from the main screen: Title, the text, Enter; then a
  /// key on the final screen.
  Times Search() {
    console.SetPages(0, 0);
    DrawMainFrame(console, state);
    console.SetColour(std::nullopt, 0);
    Times times{};
    std::thread user([&] {
      peer.WaitFor("Select a search category");
      peer.Type("\r");  // the first category, Title
      peer.WaitFor("searched for:");
      peer.Type(kNothing);
      // Each typed character is echoed on its own, between cursor changes.
      for (const char* c = kNothing; *c != '\0'; ++c) peer.WaitFor(std::string_view(c, 1));
      const SteadyTime enter = std::chrono::steady_clock::now();
      peer.Type("\r");
      const SteadyTime end_of_file = peer.WaitFor("no more matches in");
      const SteadyTime final_screen = peer.WaitFor("Press Any Key to return to main menu...");
      times.to_end_of_file_ms = Milliseconds(end_of_file - enter).count();
      times.to_final_screen_ms = Milliseconds(final_screen - enter).count();
      peer.Type(" ");
    });
    SearchActivity(console, state, data_file);
    user.join();
    return times;
  }
};

double TimeMs(const std::function<void()>& action) {
  const SteadyTime start = std::chrono::steady_clock::now();
  action();
  return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

// Each iteration: a plain read of the file, grep -c on it, and the search, one after the
// other; the time reported is the search's, from Enter to the final screen.
void BM_SearchFullFileNoMatch(benchmark::State& state) {
  SearchRig rig;
  rig.Search();  // the file is in the page cache from here on, for every reader alike
  std::vector<double> read, grep, to_end, to_final;
  const double bytes = static_cast<double>(std::filesystem::file_size(rig.file));
  for (auto _ : state) {
    read.push_back(TimeMs([&] { benchmark::DoNotOptimize(ReadThrough(rig.file)); }));
    grep.push_back(TimeMs([&] { RunQuietly({"grep", "-c", kNothing, rig.file.string()}); }));
    const SearchRig::Times times = rig.Search();
    to_end.push_back(times.to_end_of_file_ms);
    to_final.push_back(times.to_final_screen_ms);
    state.SetIterationTime(times.to_final_screen_ms / 1000.0);
  }
  const double read_ms = Median(read);
  const double grep_ms = Median(grep);
  const double end_ms = Median(to_end);
  const double final_ms = Median(to_final);
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["read_ms"] = read_ms;
  state.counters["grep_ms"] = grep_ms;
  state.counters["scan_ms"] = end_ms;
  state.counters["final_ms"] = final_ms;
  state.counters["scan_x_read"] = end_ms / read_ms;
  state.counters["scan_x_grep"] = end_ms / grep_ms;
  state.counters["final_x_read"] = final_ms / read_ms;
  state.counters["final_x_grep"] = final_ms / grep_ms;
}
BENCHMARK(BM_SearchFullFileNoMatch)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reelbox::bench
