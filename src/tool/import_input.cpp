#include "tool/import_input.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "console/fd_io.hpp"
#include "tool/data_input.hpp"
#include "tool/formats/input_format.hpp"
#include "tool/formats/record_format.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

/// The bytes of the file `fd` from `offset` on, `most` at most.
std::string BytesOf(int fd, std::size_t most, const std::string& name) {
  std::string bytes;
  // A piece no larger than what is wanted: a look at the file's start takes a few pages only.
  std::string piece(std::min(std::size_t{1} << 20, most), '\0');
  for (;;) {
    const std::size_t want = std::min(piece.size(), most - bytes.size());
    const IoResult read =
        ReadAllAt(fd, std::span(reinterpret_cast<std::uint8_t*>(piece.data()), want),
                  static_cast<off_t>(bytes.size()));
    if (read.error != 0)
      throw ReadFailure("cannot read " + name + ": " + std::strerror(read.error));
    bytes.append(piece, 0, read.bytes);
    if (read.ended || read.bytes == 0 || bytes.size() >= most) return bytes;
  }
}

}  // namespace

std::unique_ptr<RecordReader> OpenImportInput(const std::string& path, const CsvOptions& options) {
  const std::string name = FileShown(path);
  UniqueFd fd = OpenRereadable(path);
  if (!IsFormatOfItsOwn(BytesOf(fd.get(), kBytesThatTell, name))) {
    return std::make_unique<CsvRecords>(std::move(fd), path, options);
  }
  // Bounded as a CSV file is: no data file takes more.
  const std::string bytes = BytesOf(fd.get(), std::size_t{256} << 20, name);
  try {
    return FormatReader(bytes, name);
  } catch (const FormatError& broken) {
    throw ReadFailure(name + ": " + Shown(broken.what()));
  }
}

}  // namespace reelbox::tool
