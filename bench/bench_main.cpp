// The benchmarks' main: the usual report, then a summary of the figures side by side, as the
// README's table gives them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reelbox::bench {
namespace {

/// The console report, keeping every run's counters and times for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Figures& figures = runs_[name];
      for (const auto& [counter, value] : run.counters) figures[counter] = value.value;
      figures["time_us"] = run.GetAdjustedRealTime() * MicrosecondsPer(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nSummary, as rows of the README's table (--benchmark_filter=NAME runs one alone):\n"
        "| figure | measured | against | reproduce |\n|---|---|---|---|\n");
    Search();
    Steps();
    Idle();
    if (const auto r = Get("BM_StartUpToTitleScreen")) {
      Row("start-up, exec to the title screen's \" Press Any key... \"",
          Format("%.0f ms, of which 560 ms are the sliding bar's 14 steps of 40 ms; first output "
                 "after %.0f ms",
                 At(*r, "title_prompt_ms"), At(*r, "first_output_ms")),
          "", Reproduce("BM_StartUpToTitleScreen"));
    }
    const auto full = Get("BM_PeakMemoryThroughSearch/32000");
    const auto empty = Get("BM_PeakMemoryThroughSearch/0");
    if (full && empty) {
      Row("peak memory (VmHWM) of the program through a search of the 32000-slot file",
          Format("%.1f MiB", At(*full, "hwm_after_search_KiB") / 1024),
          Format("the same search of an empty file: %.1f MiB",
                 At(*empty, "hwm_after_search_KiB") / 1024),
          Reproduce("BM_PeakMemoryThroughSearch"));
    }
  }

 private:
  using Figures = std::map<std::string, double>;

  static double MicrosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1;
      case benchmark::kMillisecond: return 1e3;
      case benchmark::kSecond: return 1e6;
    }
    return 1;
  }

  std::optional<Figures> Get(const std::string& name) const {
    // A benchmark with a fixed iteration count carries it in its name.
    for (const auto& [run, figures] : runs_) {
      if (run == name || run.rfind(name + "/iterations:", 0) == 0) return figures;
    }
    return std::nullopt;
  }

  static double At(const Figures& figures, const std::string& counter) {
    const auto it = figures.find(counter);
    return it == figures.end() ? 0 : it->second;
  }

  template <typename... Args>
  static std::string Format(const char* format, Args... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
  }

  /// One row of the README's table.
  static void Row(const std::string& figure, const std::string& measured,
                  const std::string& against, const std::string& reproduce) {
    std::printf("| %s | %s | %s | %s |\n", figure.c_str(), measured.c_str(), against.c_str(),
                reproduce.c_str());
  }

  static std::string Reproduce(const std::string& filter) {
    return "`... --benchmark_filter=" + filter + "`";
  }

  void Search() const {
    const auto r = Get("BM_SearchFullFileNoMatch");
    if (!r) return;
    Row(Format("search of a 32000-slot file (%.1f MB) that matches nothing, Enter on the text to "
               "the end-of-file line",
               At(*r, "file_MB")),
        Format("%.1f ms", At(*r, "scan_ms")),
        Format("reading the file through once: %.1f ms (x%.2f; target: at most x1.5); `grep -c` "
               "on it: %.0f ms (x%.2f)",
               At(*r, "read_ms"), At(*r, "scan_x_read"), At(*r, "grep_ms"), At(*r, "scan_x_grep")),
        "`build-bench/bench/reelbox_bench --benchmark_filter=BM_SearchFullFileNoMatch`");
    Row("the same search, Enter to \"Press Any Key to return to main menu...\"",
        Format("%.0f ms, of which 55 ms are the final tone of one tick", At(*r, "final_ms")), "",
        "same");
  }

  /// A step of the program: the bytes and draw time on the scripted terminal, the time from
  /// the key to the last byte on a pseudo-terminal (`wait` says what the program waits out
  /// meanwhile), and a full repaint of the screen it leaves.
  void Step(const std::string& figure, const std::string& name, const std::string& wait,
            const std::string& reproduce) const {
    const auto h = Get("BM_" + name);
    const auto t = Get("BM_Terminal" + name);
    if (!h || !t) return;
    Row(figure,
        Format("%.0f bytes; %.0f us to draw; %.1f ms key to last byte on a pseudo-terminal%s",
               At(*h, "bytes"), At(*h, "time_us"), At(*t, "median_ms"), wait.c_str()),
        Format("full repaint: %.0f bytes (x%.1f)", At(*h, "full_repaint_bytes"),
               At(*h, "x_smaller")),
        reproduce);
  }

  void Steps() const {
    Step("menu highlight move (one Down)", "MenuHighlightMove", "", Reproduce("MenuHighlightMove"));
    if (const auto r = Get("BM_FullRepaintMainMenu")) {
      Row("full repaint of the main menu", Format("%.0f bytes", At(*r, "bytes")),
          Format("%.0f us to render", At(*r, "time_us")), Reproduce("FullRepaintMainMenu"));
    }
    Step("message box opening (\"Quit?\"; the menu under it goes)", "MessageBoxOpen",
         ", of which 55 ms are the box's tone", Reproduce("MessageBoxOpen"));
    Step("message box closing (N; the menu comes back)", "MessageBoxClose",
         ", of which 30 ms the [N]o button shows pushed in", Reproduce("MessageBoxClose"));
    Step(
        "ADD form redraw (Enter on Value: the record stored and flushed to the disk, the form "
        "shown again)",
        "AddFormRedraw",
        ", of which 27 ms are the stored record's tone and most of the rest the flush to the "
        "disk",
        Reproduce("AddFormRedraw"));
  }

  void Idle() const {
    const auto r = Get("BM_IdleAtMainMenu");
    if (!r) return;
    Row("processor time idle at the main menu, 10 s, on a pseudo-terminal",
        Format("%.3f%% of one core, %.0f bytes sent", At(*r, "core_percent"), At(*r, "bytes_sent")),
        "target: at most 0.05%", Reproduce("BM_IdleAtMainMenu"));
  }

  std::map<std::string, Figures> runs_;
};

}  // namespace
}  // namespace reelbox::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  reelbox::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
