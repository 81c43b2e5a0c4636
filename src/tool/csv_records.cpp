#include "tool/csv_records.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/fd_io.hpp"
#include "tool/data_input.hpp"
#include "tool/formats/csv_columns.hpp"
#include "tool/record_view.hpp"
#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

// No data file takes the rows of a larger CSV file; a device that never ends is stopped here.
constexpr std::size_t kLargestCsv = std::size_t{256} << 20;
constexpr std::size_t kPiece = std::size_t{64} << 10;

/// Reads what is there on `fd` into `piece` (up to kPiece bytes), waiting for a stream that
/// has nothing yet; the reason when it fails.
std::string ReadPiece(int fd, std::string& piece) {
  piece.resize(kPiece);
  for (;;) {
    const IoResult read = ReadSome(fd, piece);
    if (read.error != 0) return std::strerror(read.error);
    piece.resize(read.bytes);
    if (read.bytes > 0 || read.ended) return {};
    // A stream that does not block has nothing for now: wait for more, or its end.
    piece.resize(kPiece);
    pollfd watch{fd, POLLIN, 0};
    ::poll(&watch, 1, -1);
  }
}

/// An unnamed temporary file holding all that the stream `fd` gives; the reason in `why`
/// when it cannot be made.
UniqueFd KeptStream(int fd, std::string& why) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern =
      std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
      "/reelbox-data-XXXXXX";
  UniqueFd copy(::mkstemp(pattern.data()));
  if (!copy) {
    why = std::string("a temporary file: ") + std::strerror(errno);
    return copy;
  }
  ::unlink(pattern.c_str());
  ::fcntl(copy.get(), F_SETFD, FD_CLOEXEC);
  std::string piece;
  std::size_t total = 0;
  do {
    if (why = ReadPiece(fd, piece); !why.empty()) return UniqueFd();
    total += piece.size();
    if (total > kLargestCsv) {
      why = "more than 256 MiB, more than any data file takes";
      return UniqueFd();
    }
    if (const IoResult written = WriteAll(copy.get(), piece); written.error != 0) {
      why = std::string("a temporary file: ") + std::strerror(written.error);
      return UniqueFd();
    }
  } while (!piece.empty());
  return copy;
}

/// The line ends in the bytes up to `end` of `text` (each CR LF, LF or CR).
int LineEnds(std::string_view text, std::size_t end) {
  int count = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++count;
  }
  return count;
}

}  // namespace

/// The bytes of the file, from the start: the first piece, read before the delimiter was
/// known, and then the rest of the file.
class CsvRecords::Source : public ByteSource {
 public:
  Source(int fd, std::string first) : fd_(fd), first_(std::move(first)) {}
  void Next(std::string& piece) override {
    if (!first_.empty()) {
      piece = std::move(first_);
      first_.clear();
      return;
    }
    if (const std::string why = ReadPiece(fd_, piece); !why.empty()) throw ReadFailure(why);
    total_ += piece.size();
    if (total_ > kLargestCsv) throw ReadFailure("more than 256 MiB, more than any data file takes");
  }

 private:
  int fd_;
  std::string first_;
  std::size_t total_ = 0;
};

int CaptionField(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  const std::size_t last = name.find_last_not_of(" \t");
  return first == std::string_view::npos ? 0 : FieldNamed(name.substr(first, last - first + 1));
}

UniqueFd OpenRereadable(const std::string& path) {
  const std::string name = FileShown(path);
  UniqueFd fd(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                          : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd) throw ReadFailure("cannot read " + name + ": " + std::strerror(errno));
  struct stat about {};
  if (::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode)) {
    if (S_ISDIR(about.st_mode)) throw ReadFailure("cannot read " + name + ": Is a directory");
    std::string why;
    fd = KeptStream(fd.get(), why);
    if (!fd) throw ReadFailure("cannot read " + name + ": " + why);
  } else if (about.st_size > static_cast<off_t>(kLargestCsv)) {
    throw ReadFailure("cannot read " + name + ": more than 256 MiB, more than any data file takes");
  }
  return fd;
}

CsvRecords::CsvRecords(const std::string& path, const CsvOptions& options)
    : CsvRecords(OpenRereadable(path), path, options) {}

CsvRecords::CsvRecords(UniqueFd fd, const std::string& path, const CsvOptions& options)
    : name_(FileShown(path)), options_(options), fd_(std::move(fd)) {
  Start();
}

CsvRecords::~CsvRecords() = default;

void CsvRecords::Start() {
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) {
    throw ReadFailure("cannot read " + name_ + ": " + std::strerror(errno));
  }
  std::string first;
  if (const std::string why = ReadPiece(fd_.get(), first); !why.empty()) {
    throw ReadFailure("cannot read " + name_ + ": " + why);
  }
  if (options_.delimiter) {
    delimiter_ = *options_.delimiter;
  } else {
    // Of comma, semicolon and tab, the one that splits the header row into the most
    // captions or columns of an export (then the most columns; a comma when none does
    // better).
    std::size_t most_captions = 0;
    std::size_t most_columns = 0;
    delimiter_ = ',';
    for (const char delimiter : {',', ';', '\t'}) {
      CsvReader header(first, delimiter, options_.quoting);
      std::vector<std::string> names;
      int line = 0;
      std::string error;
      header.Next(names, line, error);
      const auto captions = static_cast<std::size_t>(std::count_if(
          names.begin(), names.end(), [](const std::string& n) { return IsKnownColumn(n); }));
      if (captions > most_captions || (captions == most_captions && names.size() > most_columns)) {
        delimiter_ = delimiter;
        most_captions = captions;
        most_columns = names.size();
      }
    }
  }
  source_ = std::make_unique<Source>(fd_.get(), std::move(first));
  reader_ = std::make_unique<CsvReader>(*source_, delimiter_, options_.quoting);
  stopped_ = false;
  columns_.clear();
  columns_problem_.clear();
  int line = 0;
  if (reader_->Next(columns_, line, problem_)) {
    std::string undecoded;
    if (!problem_.empty()) {
      columns_problem_ = ColumnsPlace() + ": " + problem_;
    } else if (!Decode(columns_, 1, undecoded)) {
      columns_problem_ = name_ + ":" + undecoded;
    }
  }
}

bool CsvRecords::Decode(std::vector<std::string>& values, int line, std::string& problem) const {
  for (std::string& value : values) {
    std::size_t bad = 0;
    std::optional<std::string> utf8;
    if (options_.encoding == TextEncoding::kUtf8) {
      // Checked where it lies: UTF-8 stays as it is.
      const std::optional<std::size_t> at = FirstNonUtf8(value);
      if (!at) continue;
      bad = *at;
    } else {
      utf8 = TextInUtf8(value, options_.encoding, bad);
    }
    if (!utf8) {
      const std::string byte = Shown(value.substr(bad, 1));
      int lines_before = 0;
      for (const std::string* before = values.data(); before != &value; ++before) {
        lines_before += LineEnds(*before, before->size());
      }
      const int at = line + lines_before + LineEnds(value, bad);
      problem = std::to_string(at) + ": ";
      if (options_.encoding != TextEncoding::kUtf8) {
        problem += "the byte " + byte + " is no character of " + options_.encoding_name;
      } else if (line == 1 && &value == &values.front() &&
                 (value.starts_with("\xFF\xFE") || value.starts_with("\xFE\xFF"))) {
        problem +=
            "not UTF-8 but UTF-16 (it begins with the byte order mark of UTF-16); save it "
            "as UTF-8";
      } else {
        problem += "not UTF-8 (the byte " + byte +
                   "); name the file's encoding with --encoding cp1252, latin1 or cp437";
      }
      return false;
    }
    value = std::move(*utf8);
  }
  return true;
}

bool CsvRecords::Next(SourceRecord& record) {
  record.problem.clear();
  if (stopped_) {
    record.values.clear();
    return false;
  }
  int line = 0;
  // The values are read into the room of the last record's.
  if (!reader_->Next(record.values, line, problem_)) return false;
  record.place.assign(name_).append(":").append(std::to_string(line));
  std::string undecoded;
  if (!problem_.empty()) {
    record.problem = problem_;
    stopped_ = true;
  } else if (!Decode(record.values, line, undecoded)) {
    // Told at the line of the byte, which a quoted field may put after the record's first.
    const std::size_t colon = undecoded.find(':');
    record.place = name_ + ":" + undecoded.substr(0, colon);
    record.problem = undecoded.substr(colon + 2);
    stopped_ = true;
  }
  return true;
}

void CsvRecords::Rewind() { Start(); }

}  // namespace reelbox::tool
