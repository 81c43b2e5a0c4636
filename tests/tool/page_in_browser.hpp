#pragma once

// What the tests of the catalogue's web page in a browser share: the page written by the
// program (with a script of the test's own, allowed by its hash), axe-core to load into it,
// and the pages of a PDF that the browser printed, as poppler's tools read them.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace reelbox::testing {

/// Writes the page of a data file into `page`, with `extra` (the body of a script of the
/// test) after it, that script's hash added to the page's policy so that it may run.
void WritePage(const std::vector<std::string>& args, const std::filesystem::path& page,
               const std::string& extra = "");

/// The source of axe-core as tests/tool/browser_tools/install.sh installed it into the build
/// tree; empty, with `why` saying why, when it is not there.
std::string AxeSource(std::string& why);

/// A script's expression whose value lists what a reader cannot read on the page as it is
/// laid out: a cell of a table beyond the screen's sides (or those of the box that scrolls
/// it), cut by its column, or broken into lines of fewer than 10 characters; the page wider
/// than the screen; a label of a chart drawn smaller than 12 px.
extern const char kUnreadableParts[];

/// A script's expression whose value lists what axe-core (loaded before) finds wrong with
/// the page, each as its rule, its impact and the first elements it names.
extern const char kAxeViolations[];

/// The number of pages of a PDF, as pdfinfo tells it; 0 when it cannot.
int PdfPageCount(const std::filesystem::path& pdf);

/// A word of a printed page, where pdftotext -bbox finds it (points from the top left).
struct PdfWord {
  int page = 0;  // from 0
  double left = 0;
  double top = 0;
  std::string text;
};

/// Every word of a PDF, page by page, in the order of its text.
std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);

/// The words of a printed page, and where the head of a table stands on it: the page's
/// first "Title" and the words on its line.
struct PrintedPage {
  std::vector<PdfWord> words;
  std::map<std::string, double> head;  // each word of the head: its left
  double head_top = -1;                // below 0: no head
};

/// The pages of a PDF.
std::vector<PrintedPage> PrintedPages(const std::filesystem::path& pdf);

}  // namespace reelbox::testing
