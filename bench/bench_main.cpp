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
        "\nSummary (each line from one benchmark; --benchmark_filter=NAME runs it alone)\n");
    Search();
    Step("Menu highlight move (one Down)", "BM_MenuHighlightMove", "BM_TerminalMenuHighlightMove");
    Step("Message box opens (\"Quit?\")", "BM_MessageBoxOpen", "BM_TerminalMessageBoxOpen");
    Step("Message box closes (N)", "BM_MessageBoxClose", "BM_TerminalMessageBoxClose");
    Step("ADD form redraw (record stored)", "BM_AddFormRedraw", "BM_TerminalAddFormRedraw");
    if (const auto r = Get("BM_FullRepaintMainMenu")) {
      Line("Full repaint (main menu)",
           Format("%.0f bytes, %.1f us to render", At(*r, "bytes"), At(*r, "time_us")),
           "BM_FullRepaintMainMenu");
    }
    if (const auto r = Get("BM_IdleAtMainMenu")) {
      Line("Idle at the main menu, 10 s",
           Format("%.3f%% of one core (target at most 0.05%%), %.0f bytes sent",
                  At(*r, "core_percent"), At(*r, "bytes_sent")),
           "BM_IdleAtMainMenu");
    }
    if (const auto r = Get("BM_StartUpToTitleScreen")) {
      Line("Start-up to the title screen",
           Format("%.0f ms to \" Press Any key... \" (first output after %.1f ms; the sliding bar "
                  "takes 14 x 40 ms)",
                  At(*r, "title_prompt_ms"), At(*r, "first_output_ms")),
           "BM_StartUpToTitleScreen");
    }
    const auto full = Get("BM_PeakMemoryThroughSearch/32000");
    const auto empty = Get("BM_PeakMemoryThroughSearch/0");
    if (full && empty) {
      Line("Peak memory through a search (VmHWM)",
           Format("%.1f MiB with 32000 slots, %.1f MiB with an empty file",
                  At(*full, "hwm_after_search_KiB") / 1024,
                  At(*empty, "hwm_after_search_KiB") / 1024),
           "BM_PeakMemoryThroughSearch");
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

  static void Line(const std::string& figure, const std::string& value, const std::string& name) {
    std::printf("  %-40s %s  [%s]\n", figure.c_str(), value.c_str(), name.c_str());
  }

  void Search() const {
    const auto r = Get("BM_SearchFullFileNoMatch");
    if (!r) return;
    Line("Search, 32000 slots, nothing matches",
         Format("%.1f ms Enter to end of file; read through once %.1f ms (x%.2f, target at most "
                "x1.5), grep -c %.1f ms (x%.2f)",
                At(*r, "scan_ms"), At(*r, "read_ms"), At(*r, "scan_x_read"), At(*r, "grep_ms"),
                At(*r, "scan_x_grep")),
         "BM_SearchFullFileNoMatch");
    Line("  ... to the final screen",
         Format("%.1f ms (with the final tone of one tick, 55 ms)", At(*r, "final_ms")),
         "BM_SearchFullFileNoMatch");
  }

  void Step(const std::string& figure, const std::string& headless,
            const std::string& terminal) const {
    const auto h = Get(headless);
    if (h) {
      Line(figure,
           Format("%.0f bytes (full repaint %.0f, x%.0f smaller), %.1f us to draw", At(*h, "bytes"),
                  At(*h, "full_repaint_bytes"), At(*h, "x_smaller"), At(*h, "time_us")),
           headless);
    }
    if (const auto t = Get(terminal)) {
      Line(h ? "  ... on a pseudo-terminal" : figure,
           Format("%.2f ms key to last byte (max %.2f), %.0f bytes", At(*t, "median_ms"),
                  At(*t, "max_ms"), At(*t, "bytes")),
           terminal);
    }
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
