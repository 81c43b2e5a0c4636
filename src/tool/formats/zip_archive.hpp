#pragma once

// Zip archives through libzip, held in memory: one member read out of one, with its size
// bounded before and while it is unpacked, and an archive of one member made.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox::tool {

/// The most that a member may unpack to, and how many times its packed size at most.
inline constexpr std::uint64_t kLargestUnpacked = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMostUnpackedPerPacked = 100;

/// Whether the bytes begin as a zip archive does.
bool LooksLikeZip(std::string_view bytes);

/// The bytes of member `name` of the zip archive `archive` (its name in any case). Throws
/// FormatError when the bytes are no zip archive, when the member is missing or encrypted,
/// when it would unpack past `kLargestUnpacked` or past `kMostUnpackedPerPacked` times its
/// packed size (refused before it is unpacked), or when it unpacks to more than it said.
std::string UnzippedMember(std::string_view archive, const char* name);

/// A zip archive that holds `bytes` as its one member `name`, deflated.
std::string ZipArchiveOf(const char* name, std::string_view bytes);
/// The same, for a member made of `pieces` one after the other.
std::string ZipArchiveOf(const char* name, const std::vector<std::string_view>& pieces);

}  // namespace reelbox::tool
