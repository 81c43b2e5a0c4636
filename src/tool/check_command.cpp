#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"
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
    "zero bytes (shown as \\x00) or a double quote, Values that count as 0 though they are not\n"
    "blank, and runs of slots of zero bytes only (as in a file sized by truncate), each run\n"
    "one line. The bytes 1 to 31 and 127 are the glyphs that REELBOX and import store for\n"
    "characters such as \xC2\xA7 and \xE2\x98\xBA, and are not odd.\n"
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

/// A field's bytes as a message shows them: each byte as its glyph, a zero byte (which the
/// code page draws as a blank) as \x00.
std::string FieldShown(std::string_view field) {
  std::string shown;
  for (const char c : field) {
    shown += c == '\0' ? std::string_view("\\x00") : Cp437Glyph(static_cast<std::uint8_t>(c));
  }
  return shown;
}

/// The findings about one slot in use that holds other bytes than zero.
void CheckRecord(std::int64_t k, const ItemRecord& record, std::vector<std::string>& findings) {
  const std::string where = "slot " + std::to_string(k) + ": ";
  for (int i = 1; i <= kFieldCount; ++i) {
    // Bytes 1 to 31 and 127 are glyphs that REELBOX stores as typed ("\xA7" is 21); only a
    // zero byte is typed nowhere.
    const std::string_view field = record.Field(i);
    const std::string caption(kFieldCaptions[static_cast<std::size_t>(i)]);
    if (field.find('\0') != std::string_view::npos) {
      findings.push_back(where + caption + " holds zero bytes: \"" +
                         FieldShown(TrimTrailing(field)) + "\"");
    }
    if (field.find('"') != std::string_view::npos)
      findings.push_back(where + caption + " holds a double quote");
  }
  const std::string value(TrimTrailing(record.Field(kFieldCount)));
  if (value.find_first_not_of(' ') != std::string::npos && !BeginsWithNumber(value)) {
    findings.push_back(where + "Value \"" + FieldShown(value.substr(value.find_first_not_of(' '))) +
                       "\" counts as 0");
  }
}

/// The runs of slots of zero bytes only, each told as one finding whether the file stores
/// them or leaves them in a hole.
class ZeroRun {
 public:
  explicit ZeroRun(std::vector<std::string>& findings) : findings_(findings) {}
  void Add(std::int64_t from, std::int64_t to) {
    if (first_ == 0 || from != last_ + 1) Tell();
    if (first_ == 0) first_ = from;
    last_ = to;
  }
  void Tell() {
    if (first_ == 0) return;
    findings_.push_back((first_ == last_
                             ? "slot " + std::to_string(first_)
                             : "slots " + std::to_string(first_) + " to " + std::to_string(last_)) +
                        ": zero bytes only");
    first_ = 0;
  }

 private:
  std::vector<std::string>& findings_;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
};

int Check(DataFile& file, const std::string& name, std::ostream& out) {
  const std::uint64_t length = file.Length();
  const std::int64_t slots = file.CountSlots();
  std::vector<std::string> findings;
  std::int64_t in_use = 0;
  std::int64_t removed = 0;
  ItemRecord record;
  ZeroRun zeros(findings);
  for (std::int64_t k = 1; k <= slots;) {
    // Slots that lie wholly in a hole of the file (as a file sized by truncate has, perhaps
    // billions of them) hold zero bytes only: in use, and not read.
    const DataFile::StoredSlots stored = file.StoredSlotsFrom(k);
    const std::int64_t first = std::min(stored.first, slots + 1);
    if (first > k) {
      in_use += first - k;
      zeros.Add(k, first - 1);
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
      if (std::all_of(record.bytes.begin(), record.bytes.end(),
                      [](std::uint8_t b) { return b == 0; })) {
        zeros.Add(k, k);
        continue;
      }
      zeros.Tell();
      CheckRecord(k, record, findings);
    }
  }
  zeros.Tell();
  const std::uint64_t rest = length % kSlotSize;
  if (rest != 0) {
    findings.push_back("the length, " + Counted(static_cast<std::int64_t>(length), "byte") +
                       ", is not a multiple of 360");
    if (static_cast<std::uint64_t>(slots) * kSlotSize > length) {
      findings.push_back("slot " + std::to_string(slots) + " is short: " + std::to_string(rest) +
                         " of 360 bytes (the rest reads as zero bytes)");
    } else {
      findings.push_back("the last " + Counted(static_cast<std::int64_t>(rest), "byte") +
                         ", after slot " + std::to_string(slots) + ", are never read");
    }
  }
  if (slots > kMaxSlots) {
    findings.push_back(std::to_string(slots) + " slots: more than the 32000 a data file may hold");
  }

  out << name << ": " << Counted(static_cast<std::int64_t>(length), "byte") << ", "
      << Counted(slots, "slot") << "\n"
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
