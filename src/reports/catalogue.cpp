#include "reports/catalogue.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "store/data_file.hpp"
#include "text/amount.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

constexpr int kRecordsPerPage = 7;
const std::string kRule = " " + std::string(78, '_');

class CatalogueWriter {
 public:
  CatalogueWriter(const CatalogueHeading& heading, CatalogueOutput& out)
      : heading_(heading), out_(out) {}

  CatalogueEnd Write(std::int64_t slot_count, const SlotReader& read_slot) {
    Banner();
    out_.WriteLine();
    out_.WriteLine(" Date printed:  " + heading_.DateText);
    out_.WriteData(" Filename    :  " + heading_.FileName);
    out_.WriteLine();
    out_.WriteLine();
    out_.WriteLine(" Data-Base contents:");
    out_.WriteLine();

    std::int64_t records_printed = 0;
    int records_on_page = 0;
    float total = 0;
    for (std::int64_t slot = 1; slot <= slot_count; ++slot) {
      const ItemRecord& record = read_slot(slot);
      if (IsFreeSlot(record)) continue;
      ++records_printed;
      ++records_on_page;
      total = AddToCatalogueTotal(total, TrimTrailing(record.Field(kFieldCount)));
      Record(record);
      if (records_on_page == kRecordsPerPage) {
        out_.Write("\f");
        if (!out_.PageDone()) return CatalogueEnd::kStopped;
        Banner();
        for (int i = 0; i < 6; ++i) out_.WriteLine();
        records_on_page = 0;
      }
    }

    WriteCatalogueTotals(heading_, records_printed, total, out_);
    return CatalogueEnd::kComplete;
  }

 private:
  void Banner() {
    out_.WriteLine(" ------------------- " + heading_.DatabaseTitle +
                   " Data-Base -------------------");
  }

  void Record(const ItemRecord& record) {
    for (int k = 1; k <= kFieldCount; ++k) {
      out_.Write(" " + heading_.FieldLabels[static_cast<std::size_t>(k)]);
      out_.NextZone();
      out_.WriteData(": " + std::string(TrimTrailing(record.Field(k))));
      out_.WriteLine();
    }
    out_.WriteLine(kRule);
  }

  const CatalogueHeading& heading_;
  CatalogueOutput& out_;
};

}  // namespace

std::string CatalogueTotalText(float total) {
  // One that single precision cannot hold is printed as a word, never as a figure.
  return std::isfinite(total) ? NumberText(total) : std::string(" Overflow ");
}

float AddToCatalogueTotal(float total, std::string_view value_field) {
  // Out of range means infinite, so that huge amounts of both signs never make the total
  // "not a number".
  const double sum = static_cast<double>(total) + AmountOf(value_field);
  if (!std::isfinite(total) || !(std::fabs(sum) <= std::numeric_limits<float>::max())) {
    return std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(sum);
}

void WriteCatalogueTotals(const CatalogueHeading& heading, std::int64_t records, float total,
                          CatalogueOutput& out) {
  out.WriteLine();
  out.WriteLine(kRule);
  out.Write("  Total Records: " + NumberText(records));
  out.NextZone();
  out.WriteLine(" Total " + heading.FieldLabels[kFieldCount] + ":" + CatalogueTotalText(total));
  out.Write("\f");
}

CatalogueEnd WriteCatalogue(const CatalogueHeading& heading, std::int64_t slot_count,
                            const SlotReader& read_slot, CatalogueOutput& out) {
  return CatalogueWriter(heading, out).Write(slot_count, read_slot);
}

}  // namespace reelbox
