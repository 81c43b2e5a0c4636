// Console benchmarks: bytes and time to bring the terminal up to date, and the processor
// time that waiting for a key costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

void BM_RenderFullRepaint(benchmark::State& state) {
  const CellGrid cells = BusyScreen();
  ScreenRenderer renderer;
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
BENCHMARK(BM_RenderFullRepaint);

// The same for terminals of ASCII and line drawing (1), without colours (2) and both (3).
void BM_RenderFullRepaintOtherTerminals(benchmark::State& state) {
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
BENCHMARK(BM_RenderFullRepaintOtherTerminals)->DenseRange(1, 3);

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The loop of a widget waiting for input (the pointer, the keys, then AwaitInput) on a real
// pseudo-terminal for 2 s, until a key typed from another thread ends it: the share of one
// core used, and how many turns the loop took.
void BM_IdleWidgetLoop(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ::openpty(&master, &slave, nullptr, nullptr, &size);
  double share = 0;
  int turns = 0;
  {
    PosixTerminal terminal(slave, slave);
    SystemClock clock;
    SpoolerPrinter printer;
    PosixShell shell;
    Console console(terminal, clock, printer, shell);
    for (auto _ : state) {
      std::thread user([master] {
        char drain[4096];
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
          pollfd fd{master, POLLIN, 0};
          if (::poll(&fd, 1, 100) > 0 && ::read(master, drain, sizeof drain) <= 0) return;
        }
        [[maybe_unused]] const ssize_t typed = ::write(master, "k", 1);
      });
      const double cpu_before = ProcessorSeconds();
      const auto wall_before = std::chrono::steady_clock::now();
      turns = 0;
      for (;;) {
        ++turns;
        if (!console.MouseStatus().left && console.PollKey()) break;
        console.AwaitInput();
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
      share = (ProcessorSeconds() - cpu_before) / wall;
      user.join();
    }
  }
  ::close(master);
  ::close(slave);
  state.counters["core_percent"] = share * 100.0;
  state.counters["turns"] = turns;
}
BENCHMARK(BM_IdleWidgetLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace reelbox
