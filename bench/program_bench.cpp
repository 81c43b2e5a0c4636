// The real program (build/reelbox) on a pseudo-terminal: start-up time, processor time while
// idle at the main menu, peak memory through a search of a full data file, and the time from
// a key to the last byte of the program's answer.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "bench_support.hpp"
#include "store/data_file.hpp"

namespace reelbox::bench {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;
using std::chrono::milliseconds;

// Long enough to outlast every pause inside one answer (a pushed button shows for 100 ms).
constexpr milliseconds kQuiet{250};

/// The program started on a pseudo-terminal in a directory of its own.
class RunningProgram {
 public:
  explicit RunningProgram(const std::filesystem::path& dir) {
    started_ = std::chrono::steady_clock::now();
    pid_ = peer_.Spawn({REELBOX_BINARY}, dir);
  }
  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  PtyPeer& peer() { return peer_; }
  pid_t pid() const { return pid_; }
  SteadyTime started() const { return started_; }

  /// From the title screen to the main menu.
  void ToMainMenu() {
    peer_.WaitFor("Press Any key...");
    peer_.Type(" ");
    peer_.WaitFor("8  - QUIT");
    peer_.WaitQuiet(kQuiet);
  }

  /// Quits from the main menu, past the exit screen; the resources the program used.
  rusage QuitFromMainMenu() {
    peer_.Type("8\ry");
    peer_.WaitFor("Thanks for using REELBOX");
    peer_.Type(" ");
    return Reap();
  }

  /// Ends the program as a window closed under it would.
  void Terminate() {
    ::kill(pid_, SIGTERM);
    Reap();
  }

 private:
  rusage Reap() {
    rusage usage{};
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_ || (done < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid_, SIGKILL);
      std::this_thread::sleep_for(milliseconds(5));
    }
    pid_ = -1;
    return usage;
  }

  PtyPeer peer_;
  pid_t pid_ = -1;
  SteadyTime started_{};
};

// From exec to the first output (the terminal taken, the screen cleared) and to the title
// screen's " Press Any key... ", which comes after the sliding bar's 14 steps of 40 ms.
void BM_StartUpToTitleScreen(benchmark::State& state) {
  std::vector<double> first_output, prompt;
  for (auto _ : state) {
    TempDir dir;
    RunningProgram program(dir.path());
    const SteadyTime first = program.peer().WaitFor("\x1b[?1049h");
    const SteadyTime shown = program.peer().WaitFor("Press Any key...");
    first_output.push_back(Milliseconds(first - program.started()).count());
    prompt.push_back(Milliseconds(shown - program.started()).count());
    state.SetIterationTime(std::chrono::duration<double>(shown - program.started()).count());
    program.Terminate();
  }
  std::sort(first_output.begin(), first_output.end());
  std::sort(prompt.begin(), prompt.end());
  state.counters["first_output_ms"] = first_output[first_output.size() / 2];
  state.counters["title_prompt_ms"] = prompt[prompt.size() / 2];
}
BENCHMARK(BM_StartUpToTitleScreen)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Processor time while the main menu waits for a key, over 10 seconds, and the bytes sent
// meanwhile.
void BM_IdleAtMainMenu(benchmark::State& state) {
  const auto span = std::chrono::seconds(10);
  TempDir dir;
  RunningProgram program(dir.path());
  program.ToMainMenu();
  double share = 0;
  std::uint64_t sent = 0;
  for (auto _ : state) {
    const double cpu_before = ProcessorSecondsOf(program.pid());
    const std::uint64_t bytes_before = program.peer().BytesReceived();
    const SteadyTime wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double cpu = ProcessorSecondsOf(program.pid()) - cpu_before;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    sent = program.peer().BytesReceived() - bytes_before;
    share = cpu / wall;
    state.SetIterationTime(cpu);
  }
  program.QuitFromMainMenu();
  state.counters["core_percent"] = share * 100.0;
  state.counters["bytes_sent"] = static_cast<double>(sent);
}
BENCHMARK(BM_IdleAtMainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Peak memory of the program run through a search of a data file of Arg slots that matches
// nothing (0: an empty file), and the search's time from Enter to the final screen in the
// real program.
void BM_PeakMemoryThroughSearch(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  TempDir dir;
  WriteNumberedFile(dir.path() / "VIDEO1.DAT", slots);
  for (auto _ : state) {
    RunningProgram program(dir.path());
    program.ToMainMenu();
    const long at_menu = StatusKiB(program.pid(), "VmHWM");
    PtyPeer& peer = program.peer();
    peer.Type("2\r");
    peer.WaitFor("Select a search category");
    peer.Type("\r");
    peer.WaitFor("searched for:");
    peer.Type("zzzz");
    peer.WaitQuiet(kQuiet);
    const SteadyTime enter = std::chrono::steady_clock::now();
    peer.Type("\r");
    const SteadyTime final_screen = peer.WaitFor("Press Any Key to return to main menu...");
    const long after_search = StatusKiB(program.pid(), "VmHWM");
    peer.Type(" ");
    peer.WaitFor("8  - QUIT");
    peer.WaitQuiet(kQuiet);
    const rusage usage = program.QuitFromMainMenu();
    state.SetIterationTime(std::chrono::duration<double>(final_screen - enter).count());
    state.counters["hwm_at_menu_KiB"] = static_cast<double>(at_menu);
    state.counters["hwm_after_search_KiB"] = static_cast<double>(after_search);
    state.counters["maxrss_KiB"] = static_cast<double>(usage.ru_maxrss);
    state.counters["search_ms"] = Milliseconds(final_screen - enter).count();
  }
}
BENCHMARK(BM_PeakMemoryThroughSearch)
    ->Arg(0)
    ->Arg(kMaxSlots)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A key measured on the real program: `before` brings it to the step each time, `after`
/// back; the time is from the key typed to the last byte of the answer, the bytes all that
/// the answer sent.
void MeasureOnTerminal(benchmark::State& state, const std::string& reach, const std::string& before,
                       const std::string& key, const std::string& after, const std::string& leave) {
  TempDir dir;
  RunningProgram program(dir.path());
  PtyPeer& peer = program.peer();
  program.ToMainMenu();
  peer.Type(reach);
  peer.WaitQuiet(kQuiet);
  double bytes = 0;
  std::vector<double> times;
  for (auto _ : state) {
    peer.Type(before);
    peer.WaitQuiet(kQuiet);
    const std::uint64_t sent_before = peer.BytesReceived();
    const SteadyTime typed = std::chrono::steady_clock::now();
    peer.Type(key);
    const SteadyTime answered = peer.WaitQuiet(kQuiet);
    bytes += static_cast<double>(peer.BytesReceived() - sent_before);
    times.push_back(Milliseconds(answered - typed).count());
    state.SetIterationTime(std::chrono::duration<double>(answered - typed).count());
    peer.Type(after);
    peer.WaitQuiet(kQuiet);
  }
  peer.Type(leave);
  peer.WaitQuiet(kQuiet);
  program.QuitFromMainMenu();
  std::sort(times.begin(), times.end());
  state.counters["bytes"] = bytes / static_cast<double>(times.size());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["max_ms"] = times.back();
}

constexpr char kDown[] = "\x1b[B";

void BM_TerminalMenuHighlightMove(benchmark::State& state) {
  MeasureOnTerminal(state, "", "", kDown, "", "");
}
BENCHMARK(BM_TerminalMenuHighlightMove)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The box sounds a tone of one tick (55 ms) as it opens.
void BM_TerminalMessageBoxOpen(benchmark::State& state) {
  MeasureOnTerminal(state, "", "8", "\r", "n", "");
}
BENCHMARK(BM_TerminalMessageBoxOpen)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// The [N]o button shows pushed in for 30 ms before the box closes.
void BM_TerminalMessageBoxClose(benchmark::State& state) {
  MeasureOnTerminal(state, "", "8\r", "n", "", "");
}
BENCHMARK(BM_TerminalMessageBoxClose)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A stored record sounds a tone of half a tick (27 ms) before the form comes back.
void BM_TerminalAddFormRedraw(benchmark::State& state) {
  MeasureOnTerminal(state, "\r", "Title\rActor\r1999\rVHS\rPG\r1", "\r", "", "\ry");
}
BENCHMARK(BM_TerminalAddFormRedraw)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reelbox::bench
