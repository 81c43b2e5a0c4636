#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/amount.hpp"
#include "console/cp437.hpp"
#include "console/platform_error.hpp"
#include "console/text.hpp"
#include "store/data_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/data_input.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

constexpr char kCheckUsage[] =
    "usage: reelbox-data check [--] FILE\n"
    "\n"
    "Reports the slots of FILE, the records in use and removed, and what is odd: a length\n"
    "that is not a multiple of 360, a short last slot, more than 32000 slots, fields holding\n"
    "control bytes or a double quote, Values that count as 0 though they are not blank, and\n"
    "runs of slots in a hole of the file (zero bytes only, as in a file sized by truncate).\n"
    "FILE - is standard input.\n"
    "\n"
    "  --  ends the options\n"
    "\n"
    "Exit status 0 when nothing is odd, 1 when something is, 2 for a usage error, 3 when\n"
    "FILE cannot be read (or the report cannot be written).\n";

const CommandSyntax kCheckSyntax{.name = "check", .usage = kCheckUsage};

/// Checks the open file, named `name` in the report written to `out`; the exit status.
int Check(DataFile& file, const std::string& name, std::ostream& out);

}  // namespace

int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const CommandLine parsed = ParseCommandLine(kCheckSyntax, args, out, err);
  if (parsed.finished) return *parsed.finished;
  const std::string& path = parsed.files.front();
  DataFile file;
  try {
    OpenToRead(file, path, err);
    return Check(file, FileShown(path), out);
  } catch (const PlatformError& e) {
    err << "reelbox-data: " << Shown(e.what()) << "\n";
    return kCannotCheck;
  }
}

namespace {

int Check(DataFile& file, const std::string& name, std::ostream& out) {
  const std::uint64_t length = file.Length();
  const std::int64_t slots = file.CountSlots();
  std::vector<std::string> findings;
  std::int64_t in_use = 0;
  std::int64_t removed = 0;
  ItemRecord record;
  for (std::int64_t k = 1; k <= slots;) {
    // Slots that lie wholly in a hole of the file (as a file sized by truncate has, perhaps
    // billions of them) hold zero bytes only: in use, and told as one run, not read.
    const DataFile::StoredSlots stored = file.StoredSlotsFrom(k);
    const std::int64_t first = std::min(stored.first, slots + 1);
    if (first > k) {
      in_use += first - k;
      findings.push_back((first - k == 1
                              ? "slot " + std::to_string(k)
                              : "slots " + std::to_string(k) + " to " + std::to_string(first - 1)) +
                         ": zero bytes only (a hole in the file)");
      k = first;
      continue;
    }
    for (const std::int64_t end = std::min(stored.end, slots + 1); k < end; ++k) {
      file.ReadSlot(k, record);
      if (IsFreeSlot(record)) {
        ++removed;
        continue;
      }
      ++in_use;
      const std::string where = "slot " + std::to_string(k) + ": ";
      for (int i = 1; i <= kFieldCount; ++i) {
        const std::string_view field = record.Field(i);
        const std::string caption(kFieldCaptions[static_cast<std::size_t>(i)]);
        const bool control = std::any_of(field.begin(), field.end(), [](char c) {
          const auto b = static_cast<unsigned char>(c);
          return b < 32 || b == 127;
        });
        if (control) findings.push_back(where + caption + " holds control bytes");
        if (field.find('"') != std::string_view::npos)
          findings.push_back(where + caption + " holds a double quote");
      }
      const std::string value(TrimTrailing(record.Field(kFieldCount)));
      if (value.find_first_not_of(' ') != std::string::npos && !BeginsWithNumber(value)) {
        findings.push_back(where + "Value \"" +
                           Cp437ToUtf8(value.substr(value.find_first_not_of(' '))) +
                           "\" counts as 0");
      }
    }
  }
  const std::uint64_t rest = length % kSlotSize;
  if (rest != 0) {
    findings.push_back("the length, " + std::to_string(length) +
                       " bytes, is not a multiple of 360");
    if (static_cast<std::uint64_t>(slots) * kSlotSize > length) {
      findings.push_back("slot " + std::to_string(slots) + " is short: " + std::to_string(rest) +
                         " of 360 bytes (the rest reads as zero bytes)");
    } else {
      findings.push_back("the last " + std::to_string(rest) + " bytes, after slot " +
                         std::to_string(slots) + ", are never read");
    }
  }
  if (slots > kMaxSlots) {
    findings.push_back(std::to_string(slots) + " slots: more than the 32000 a data file may hold");
  }

  out << name << ": " << length << " bytes, " << slots << " slots\n"
      << "  records in use: " << in_use << "\n"
      << "  removed slots:  " << removed << "\n";
  if (findings.empty()) {
    out << "no findings\n";
    return kOk;
  }
  out << "findings:\n";
  for (const std::string& f : findings) out << "  " << f << "\n";
  return kFailed;
}

}  // namespace
}  // namespace reelbox::tool
