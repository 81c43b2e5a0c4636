#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/print_formatter.hpp"
#include "store/item_record.hpp"

namespace reelbox {

/// Where the printed catalogue goes: the printer with its page prompt, or a byte stream.
class CatalogueOutput {
 public:
  virtual ~CatalogueOutput() = default;
  /// Text as the printer takes it: 80 columns, character 12 ejects the page.
  virtual void Write(std::string_view text) = 0;
  /// Text and a line end.
  virtual void WriteLine(std::string_view text = {}) = 0;
  /// Stored data (a field, a file name) as `Write` lays it out, but every byte printed as
  /// its glyph, 12 too, so that only the catalogue's own page ends eject. An output that
  /// keeps text as it comes may leave it to `Write`.
  virtual void WriteData(std::string_view text) { Write(text); }
  /// To the next 14-column print zone.
  virtual void NextZone() = 0;
  /// A full page has just been ejected: true to go on with the next page, false to stop.
  virtual bool PageDone() = 0;
};

/// The catalogue as the printer receives it (code page 437 as UTF-8, CR LF line ends, its
/// page ends as form feeds), written to a byte stream; it never stops at the end of a page.
/// The stream's own failures are left for its owner to check.
class CatalogueStream : public CatalogueOutput {
 public:
  explicit CatalogueStream(std::ostream& out) : out_(out) {}
  void Write(std::string_view text) override { out_ << format_.Write(text); }
  void WriteLine(std::string_view text = {}) override { out_ << format_.WriteLine(text); }
  void WriteData(std::string_view text) override { out_ << format_.WriteData(text); }
  void NextZone() override { out_ << format_.NextZone(); }
  bool PageDone() override { return true; }

 private:
  std::ostream& out_;
  PrintFormatter format_;
};

/// What the catalogue's header and record lines name.
struct CatalogueHeading {
  /// Title of the collection ("Video Collection").
  std::string DatabaseTitle;
  /// The date of printing, mm-dd-yyyy.
  std::string DateText;
  /// The data file's name as the header of the screen shows it.
  std::string FileName;
  /// The six field captions (elements 1 to 6).
  std::array<std::string, 7> FieldLabels;
};

/// Reads slot k (1, 2, ...) of the data file and gives the record read.
using SlotReader = std::function<const ItemRecord&(std::int64_t k)>;

/// How the catalogue ended: with its closing lines, or stopped at a page's end.
enum class CatalogueEnd { kComplete, kStopped };

/// Adds the amount of a sixth field to the catalogue's single-precision total. A total
/// beyond the range of single precision stays out of range whatever comes after it.
float AddToCatalogueTotal(float total, std::string_view value_field);

/// The catalogue's total of Values in the number form (" 32.45 "), or " Overflow " for a
/// total that single precision cannot hold.
std::string CatalogueTotalText(float total);

/// The catalogue's last lines after its records: an empty line, the rule, the number of
/// records and the total of their sixth fields, and the eject.
void WriteCatalogueTotals(const CatalogueHeading& heading, std::int64_t records, float total,
                          CatalogueOutput& out);

/// The printed catalogue of slots 1 to `slot_count`, each read through `read_slot`: the
/// header, seven lines for each record in use (removed slots print and count nothing), a
/// page eject after every seven records followed by `PageDone` and, when that goes on, the
/// continuation header; at the end an empty line, the rule, the number of records and the
/// total of their sixth fields, and the eject.
CatalogueEnd WriteCatalogue(const CatalogueHeading& heading, std::int64_t slot_count,
                            const SlotReader& read_slot, CatalogueOutput& out);

}  // namespace reelbox
