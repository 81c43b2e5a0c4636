// Console benchmarks: bytes and time to bring the terminal up to date, and the processor
// time that waiting for a key costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench_support.hpp"
#include "console/console.hpp"
#include "console/headless.hpp"
#include "console/posix_platform.hpp"
#include "console/posix_terminal.hpp"
#include "console/screen_renderer.hpp"

namespace reelbox {
namespace {

CellGrid BusyScreen() {
  CellGrid cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(32 + i % 200), static_cast<std::uint8_t>(i % 128)};
  }
  return cells;
}

void BM_RenderOneCellChange(benchmark::State& state) {
  CellGrid cells = BusyScreen();
  ScreenRenderer renderer;
  std::string out;
  renderer.Render(cells, CursorState{}, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    cells[CellIndex(12, 40)].ch ^= 1;
    out.clear();
    renderer.Render(cells, CursorState{}, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderOneCellChange);

// A full repaint of a busy screen: for a terminal of UTF-8 and colours (0), of ASCII and line
// drawing (1), without colours (2) and both (3).
void BM_RenderFullRepaint(benchmark::State& state) {
  const CellGrid cells = BusyScreen();
  RenderOptions options;
  if (state.range(0) & 1) options.glyphs = GlyphSet::kAsciiLineDrawing;
  if (state.range(0) & 2) options.colours = false;
  ScreenRenderer renderer(options);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    out.clear();
    renderer.Render(cells, CursorState{}, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFullRepaint)->DenseRange(0, 3);

// The loop of a widget waiting for input (the pointer, the keys, then AwaitInput) on a real
// pseudo-terminal for 2 s, until a key typed from another thread ends it: the share of one
// core used, and how many turns the loop took.
void BM_IdleWidgetLoop(benchmark::State& state) {
  bench::PtyPeer peer;  // drains what the terminal sends, as a terminal emulator would
  double share = 0;
  int turns = 0;
  {
    PosixTerminal terminal(peer.slave(), peer.slave());
    SystemClock clock;
    SpoolerPrinter printer;
    PosixShell shell;
    Console console(terminal, clock, printer, shell);
    for (auto _ : state) {
      std::thread user([&peer] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        peer.Type("k");
      });
      const double cpu_before = bench::ProcessorSeconds();
      const auto wall_before = std::chrono::steady_clock::now();
      turns = 0;
      for (;;) {
        ++turns;
        if (!console.MouseStatus().left && console.PollKey()) break;
        console.AwaitInput();
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
      share = (bench::ProcessorSeconds() - cpu_before) / wall;
      user.join();
    }
  }
  state.counters["core_percent"] = share * 100.0;
  state.counters["turns"] = turns;
}
BENCHMARK(BM_IdleWidgetLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reelbox
