#include "store/item_record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "store/data_file.hpp"
#include "support/data_files.hpp"

namespace reelbox {
namespace {

using testing::MakeRecord;
using testing::RecordBytes;

TEST(ItemRecord, StoringATextKeepsSixtyCharactersBlankPadded) {
  ItemRecord record;
  record.SetField(1, std::string(75, 'T'));
  record.SetField(2, "Alien");
  record.SetField(6, "");
  EXPECT_EQ(record.Field(1), std::string(60, 'T'));
  EXPECT_EQ(record.Field(2), "Alien" + std::string(55, ' '));
  EXPECT_EQ(record.Field(6), std::string(60, ' '));
  EXPECT_EQ(RecordBytes(record).substr(60, 60), "Alien" + std::string(55, ' '));
  EXPECT_EQ(record.bytes[120], 0);  // fields not stored keep what they held
}

TEST(ItemRecord, RemovedSlotLayout) {
  const std::string bytes = RecordBytes(testing::RemovedRecord());
  EXPECT_EQ(bytes, "\xFE Empty" + std::string(353, ' '));
  EXPECT_TRUE(IsFreeSlot(testing::RemovedRecord()));
  EXPECT_FALSE(IsFreeSlot(ItemRecord{}));  // a slot of zero bytes is in use
  EXPECT_FALSE(IsFreeSlot(MakeRecord({" \xFE Empty", "", "", "", "", ""})));
}

}  // namespace
}  // namespace reelbox
