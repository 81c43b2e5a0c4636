#include "support/data_files.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/unique_fd.hpp"

namespace reelbox::testing {

ItemRecord MakeRecord(const Fields& fields) {
  ItemRecord record;
  for (int i = 0; i < kFieldCount; ++i) record.SetField(i + 1, fields[static_cast<std::size_t>(i)]);
  return record;
}

ItemRecord RemovedRecord() { return MakeRecord({"\xFE Empty", "", "", "", "", ""}); }

std::string RecordBytes(const ItemRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

void WriteDataFile(const std::filesystem::path& path, const std::vector<ItemRecord>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const ItemRecord& r : records) out << RecordBytes(r);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteNumberedFile(const std::filesystem::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i) {
    out << RecordBytes(
        MakeRecord({"Title " + std::to_string(i), "Actor", "1999", "VHS", "PG", "1"}));
  }
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void CopyInPlace(const std::filesystem::path& from, const std::filesystem::path& path) {
  const std::string bytes = FileBytes(from);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);  // opened as it is, not made anew
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void SizedFile(const std::filesystem::path& path, std::uintmax_t bytes) {
  std::ofstream(path).close();
  std::filesystem::resize_file(path, bytes);
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SlotBytes(const std::filesystem::path& path, int k) {
  const std::string all = FileBytes(path);
  const std::size_t start = static_cast<std::size_t>(k - 1) * kSlotSize;
  return start >= all.size() ? std::string() : all.substr(start, kSlotSize);
}

std::vector<NotRegularFile> MakeNotRegularFiles(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  const std::vector<NotRegularFile> made = {
      {"a symbolic link to /dev/zero", "ZERO.DAT"},
      {"a FIFO", "PIPE.DAT"},
      {"a directory", "DIR.DAT"},
      {"a socket", "SOCKET.DAT"},
      {"a symbolic link to a directory", "LINK.DAT"},
  };
  fs::create_symlink("/dev/zero", directory / "ZERO.DAT");
  if (::mkfifo((directory / "PIPE.DAT").c_str(), 0666) != 0)
    throw std::runtime_error("mkfifo failed");
  fs::create_directory(directory / "DIR.DAT");
  const std::string socket_path = (directory / "SOCKET.DAT").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path)
    throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  {
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot make a socket");
  }  // the socket's name stays in the directory
  fs::create_directory_symlink(directory / "DIR.DAT", directory / "LINK.DAT");
  return made;
}

FifoGuard::FifoGuard(const std::filesystem::path& fifo, std::chrono::milliseconds limit)
    : thread_([this, fifo, limit] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_changed_.wait_for(lock, limit, [this] { return done_; })) return;
        while (!done_) {
          fired_ = true;
          const UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
          done_changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
        }
      }) {}

FifoGuard::~FifoGuard() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_all();
  thread_.join();
}

}  // namespace reelbox::testing
