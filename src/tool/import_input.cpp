#include "tool/import_input.hpp"

#include <sys/stat.h>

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

/// The bytes of the file `fd` from its start, `most` at most.
std::string BytesOf(int fd, std::size_t most, const std::string& name) {
  // Read straight into the string in one piece as large as the file (and one more byte, to
  // see its end): no piece copied, no string grown; a file that grows meanwhile is read on.
  struct stat about {};
  const std::size_t length =
      ::fstat(fd, &about) == 0 && about.st_size > 0 ? static_cast<std::size_t>(about.st_size) : 0;
  const std::size_t piece = std::max<std::size_t>(std::min(length + 1, most), 4096);
  std::string bytes;
  for (;;) {
    const std::size_t start = bytes.size();
    const std::size_t want = std::min(piece, most - start);
    bytes.resize(start + want);
    const IoResult read =
        ReadAllAt(fd, std::span(reinterpret_cast<std::uint8_t*>(bytes.data() + start), want),
                  static_cast<off_t>(start));
    if (read.error != 0)
      throw ReadFailure("cannot read " + name + ": " + std::strerror(read.error));
    bytes.resize(start + read.bytes);
    if (read.ended || read.bytes < want || bytes.size() >= most) return bytes;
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
