// Bytes sent to the terminal for single steps of the program, against a full repaint of the
// same screen: the exact bytes the real terminal's renderer produces, recorded on the
// scripted terminal, and the processor time from the key to the program waiting again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/main_loop.hpp"
#include "bench_support.hpp"
#include "console/headless.hpp"
#include "console/input_event.hpp"
#include "console/screen_renderer.hpp"

namespace reelbox::bench {
namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

/// A step measured over and over: keys that bring the program to the step (not measured),
/// the keys of the step itself, and keys that end it (not measured).
struct Step {
  std::string reach;   // from the title screen to where the steps start
  std::string before;  // each time, before the step
  Key key;             // the step
  std::string after;   // each time, after the step
  std::string leave;   // from where the steps start to the end of the program
};

/// The bytes a full repaint of `cells` sends.
std::size_t FullRepaintBytes(const CellGrid& cells, CursorState cursor) {
  ScreenRenderer renderer;
  renderer.Invalidate();
  std::string out;
  renderer.Render(cells, cursor, out);
  return out.size();
}

/// Runs the whole program on the scripted terminal in a fresh directory and measures `step`
/// once per iteration.
void MeasureStep(benchmark::State& state, const Step& step) {
  TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  HeadlessConsole h;
  HeadlessTerminal& terminal = h.terminal;
  terminal.RecordOutput(true);
  SteadyTime start{};
  double bytes = 0;
  double full_bytes = 0;
  std::int64_t steps = 0;

  std::function<void()> next = [&] {
    if (!state.KeepRunning()) {
      terminal.Type(step.leave);
      return;
    }
    terminal.Type(step.before).Then([&] {
      terminal.ClearOutput();
      start = std::chrono::steady_clock::now();
    });
    terminal.Press(step.key).Then([&] {
      // The program has taken the key, brought the terminal up to date and waits again.
      const SteadyTime end = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(end - start).count());
      bytes += static_cast<double>(terminal.Output().size());
      full_bytes += static_cast<double>(FullRepaintBytes(terminal.Shown(), terminal.ShownCursor()));
      ++steps;
      terminal.Type(step.after);
      next();
    });
  };
  terminal.Type(" " + step.reach).Then(next);
  RunProgram(h.console);
  std::filesystem::current_path(previous);
  Require(terminal.ScriptUsedUp(), "the program ended before the steps were done");
  state.counters["bytes"] = bytes / static_cast<double>(steps);
  state.counters["full_repaint_bytes"] = full_bytes / static_cast<double>(steps);
  state.counters["x_smaller"] = full_bytes / bytes;
}

const std::string kQuit = "8\ry";

// One Down key in the main menu (the highlight moves to the next item, round the end).
void BM_MenuHighlightMove(benchmark::State& state) {
  MeasureStep(state, Step{"", "", keys::kDown, "", kQuit});
}
BENCHMARK(BM_MenuHighlightMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Enter on QUIT: the "Quit?" box opens (the header's mode changes too).
void BM_MessageBoxOpen(benchmark::State& state) {
  MeasureStep(state, Step{"", "8", keys::kEnter, "n", kQuit});
}
BENCHMARK(BM_MessageBoxOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);

// N in the "Quit?" box: the box closes and the main menu is back, highlight on its first
// item.
void BM_MessageBoxClose(benchmark::State& state) {
  MeasureStep(state, Step{"", "8\r", Key::Char('n'), "", kQuit});
}
BENCHMARK(BM_MessageBoxClose)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Enter on the last field of the ADD form: the record is stored (and flushed to the disk)
// and the form is shown again for the next one.
void BM_AddFormRedraw(benchmark::State& state) {
  MeasureStep(state, Step{"\r", "Title\rActor\r1999\rVHS\rPG\r1", keys::kEnter, "", "\ry" + kQuit});
}
BENCHMARK(BM_AddFormRedraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A full repaint of the main menu screen, for comparison: bytes and the time to render them.
void BM_FullRepaintMainMenu(benchmark::State& state) {
  HeadlessConsole h;
  h.terminal.Type(" ").Then([&] {
    ScreenRenderer renderer;
    std::string out;
    for (auto _ : state) {
      renderer.Invalidate();
      out.clear();
      renderer.Render(h.terminal.Shown(), h.terminal.ShownCursor(), out);
      benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    h.terminal.Type(kQuit);
  });
  RunProgram(h.console);
}
BENCHMARK(BM_FullRepaintMainMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace reelbox::bench
