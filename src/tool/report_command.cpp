#include <array>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "reports/catalogue.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"

namespace reelbox::tool {
namespace {

constexpr char kReportUsage[] =
    "usage: reelbox-data report [--date MM-DD-YYYY] FILE\n"
    "\n"
    "Writes the catalogue of FILE as REELBOX prints it, page by page with form feeds but\n"
    "without the questions between pages, to standard output in UTF-8, for a file or any\n"
    "printer. --date sets the date printed in the header (today by default).\n";

bool IsDateText(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int month = std::stoi(text.substr(0, 2));
  const int day = std::stoi(text.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d-%Y", &local);
  return buf;
}

const CommandSyntax kReportSyntax{
    .name = "report",
    .usage = kReportUsage,
    .options = {{.name = "--date",
                 .takes_value = true,
                 .valid = IsDateText,
                 .refusal = "the date is MM-DD-YYYY, as 12-23-2026"}},
};

}  // namespace

int ReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kReportSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string date = parsed.Value("--date", "");
  const std::string& path = parsed.files.front();
  DataFile file;
  file.OpenForReading(path);
  std::array<std::string, 7> labels;
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = std::string(kFieldCaptions[i]);
  // The header names the file as the program's screen does: without its directory.
  const std::string name =
      path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const CatalogueHeading heading{"Video Collection", date.empty() ? Today() : date, name, labels};
  ItemRecord record;
  CatalogueStream stream(out);
  WriteCatalogue(
      heading, file.CountSlots(),
      [&](std::int64_t k) -> const ItemRecord& {
        file.ReadSlot(k, record);
        return record;
      },
      stream);
  out.flush();
  if (!out) {
    err << "reelbox-data report: the catalogue could not be written out\n";
    return kFailed;
  }
  return kOk;
}

}  // namespace reelbox::tool
