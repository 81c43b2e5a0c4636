#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reelbox {

/// Bytes in one field of a record, and fields in a record.
inline constexpr std::size_t kFieldWidth = 60;
inline constexpr int kFieldCount = 6;
/// Bytes in one slot of the data file.
inline constexpr std::size_t kSlotSize = kFieldWidth * kFieldCount;

/// The captions of the six fields (elements 1 to 6).
inline constexpr std::array<std::string_view, 7> kFieldCaptions = {
    "", "Title", "Actors", "Release Year", "Format", "Rating", "Value"};

/// One record as it stands in a slot of the data file: six fields of 60 code page 437
/// bytes, each left-aligned and padded with blanks, with no terminator or separator.
struct ItemRecord {
  std::array<std::uint8_t, kSlotSize> bytes{};

  /// Field `index` (1 to 6) as its 60 stored bytes.
  std::string_view Field(int index) const;
  /// Stores a text into field `index` (1 to 6): its first 60 characters, padded with blanks.
  void SetField(int index, std::string_view text);

  friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

/// A record's 360 bytes read where they lie, without copying them: a slot in the data
/// file's read-ahead, or an `ItemRecord`.
class RecordView {
 public:
  /// The record whose bytes these are.
  explicit RecordView(std::span<const std::uint8_t, kSlotSize> bytes) : bytes_(bytes) {}
  /// A record held in an `ItemRecord`, so that whatever reads a view reads a record too.
  RecordView(const ItemRecord& record) : bytes_(record.bytes) {}

  /// Field `index` (1 to 6) as its 60 stored bytes.
  std::string_view Field(int index) const {
    return {reinterpret_cast<const char*>(bytes_.data()) +
                static_cast<std::size_t>(index - 1) * kFieldWidth,
            kFieldWidth};
  }
  /// All 360 bytes.
  std::span<const std::uint8_t, kSlotSize> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t, kSlotSize> bytes_;
};

}  // namespace reelbox
