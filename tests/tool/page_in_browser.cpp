#include "tool/page_in_browser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tool/headless_browser.hpp"
#include "tool/script_hash.hpp"
#include "tool/tool_process.hpp"

namespace reelbox::testing {

namespace fs = std::filesystem;

const char kUnreadableParts[] = R"js((function () {
  var problems = [];
  var width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width) {
    problems.push("the page is " + document.documentElement.scrollWidth + " px wide");
  }
  function lineCount(cell) {
    var tops = {};
    var walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      var range = document.createRange();
      range.selectNodeContents(walker.currentNode);
      Array.prototype.forEach.call(range.getClientRects(), function (box) {
        if (box.width > 0) tops[Math.round(box.top)] = true;
      });
    }
    return Object.keys(tops).length;
  }
  document.querySelectorAll("table:not(.chart) th, table:not(.chart) td").forEach(function (cell) {
    var text = cell.textContent;
    var box = cell.getBoundingClientRect();
    var scroller = cell.closest(".scroll");
    var sides = scroller ? scroller.getBoundingClientRect() : { left: 0, right: width };
    if (box.left < sides.left - 0.5 || box.right > sides.right + 0.5) {
      problems.push("beyond the screen: " + text + " [" + box.left + ", " + box.right + "]");
    }
    if (cell.scrollWidth > cell.clientWidth + 1) problems.push("cut: " + text);
    var lines = lineCount(cell);
    if (lines > Math.max(1, Math.ceil(text.trim().length / 10))) {
      problems.push(lines + " lines: " + text);
    }
  });
  document.querySelectorAll(".chart text").forEach(function (label) {
    var size = parseFloat(getComputedStyle(label).fontSize) * label.getScreenCTM().a;
    if (size < 11.99) problems.push("a label at " + size + " px: " + label.textContent);
  });
  return problems;
})())js";

const char kAxeViolations[] = R"js(axe.run(document).then(function (found) {
  return found.violations.map(function (rule) {
    return rule.id + " (" + rule.impact + "): " + rule.nodes.slice(0, 3).map(function (node) {
      return node.target.join(" ") + ": " + node.failureSummary;
    }).join("; ");
  });
}))js";

void WritePage(const std::vector<std::string>& args, const fs::path& page,
               const std::string& extra) {
  const ToolOutcome r = RunInProcess(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string html = r.out;
  if (!extra.empty()) {
    const std::size_t policy = html.find("script-src ");
    ASSERT_NE(policy, std::string::npos);
    html.insert(policy + 11, "'sha256-" + tool::Sha256Base64(extra) + "' ");
    html += "<script>" + extra + "</script>\n";
  }
  std::ofstream(page, std::ios::binary | std::ios::trunc) << html;
}

std::string AxeSource(std::string& why) {
  const fs::path tools = REELBOX_BROWSER_TOOLS;
  std::ifstream source(tools / "node_modules" / "axe-core" / "axe.min.js", std::ios::binary);
  std::stringstream text;
  if (source) text << source.rdbuf();
  if (!text.str().empty()) return text.str();
  std::ifstream missing(tools / "missing.txt");
  std::stringstream reason;
  reason << missing.rdbuf();
  why = "axe-core is not installed in " + tools.string() + ": " +
        (reason.str().empty() ? "the test BrowserTools.Install installs it (ctest runs it first)"
                              : reason.str());
  return {};
}

int PdfPageCount(const fs::path& pdf) {
  const ProgramRun run = RunLimited({"pdfinfo", pdf.string()}, std::chrono::seconds(30));
  const std::size_t at = run.out.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(run.out.substr(at + 6));
}

std::vector<PdfWord> PdfWords(const fs::path& pdf) {
  // The words as pdftotext -bbox writes them: <page ...> and then
  // <word xMin="..." yMin="..." xMax="..." yMax="...">text</word>, one a line.
  const ProgramRun run =
      RunLimited({"pdftotext", "-bbox", pdf.string(), "-"}, std::chrono::seconds(60));
  std::vector<PdfWord> words;
  int page = -1;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("<page ") != std::string::npos) ++page;
    const std::size_t word = line.find("<word xMin=\"");
    if (word == std::string::npos) continue;
    PdfWord found;
    found.page = page;
    found.left = std::stod(line.substr(word + 12));
    found.top = std::stod(line.substr(line.find("yMin=\"", word) + 6));
    const std::size_t start = line.find('>', word) + 1;
    found.text = line.substr(start, line.find("</word>", start) - start);
    words.push_back(found);
  }
  return words;
}

std::vector<PrintedPage> PrintedPages(const fs::path& pdf) {
  std::vector<PrintedPage> pages;
  for (const PdfWord& word : PdfWords(pdf)) {
    if (word.page >= static_cast<int>(pages.size())) {
      pages.resize(static_cast<std::size_t>(word.page) + 1);
    }
    PrintedPage& page = pages.back();
    page.words.push_back(word);
    if (word.text == "Title" && page.head_top < 0) page.head_top = word.top;
    if (page.head_top >= 0 && std::abs(word.top - page.head_top) < 1 &&
        page.head.count(word.text) == 0) {
      page.head[word.text] = word.left;
    }
  }
  return pages;
}

}  // namespace reelbox::testing
