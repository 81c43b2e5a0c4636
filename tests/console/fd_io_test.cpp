#include "console/fd_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "console/unique_fd.hpp"
#include "support/program_harness.hpp"

namespace reelbox {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

/// A pipe made for a test, its ends owned.
Pipe TestPipe(int flags = O_CLOEXEC) {
  Pipe pipe = MakePipe(flags);
  if (!pipe.read_end) ADD_FAILURE() << "no pipe";
  return pipe;
}

/// `count` bytes that differ from their neighbours, so that a lost or doubled piece shows.
std::string Numbered(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

/// Sets a handler for `sig` that makes a blocked read or write end with EINTR (no
/// SA_RESTART), and counts the signals; puts the handler from before back when it goes.
class InterruptingSignal {
 public:
  explicit InterruptingSignal(int sig) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = [](int) { ++count; };
    sigemptyset(&action.sa_mask);
    ::sigaction(sig_, &action, &before_);
  }
  ~InterruptingSignal() { ::sigaction(sig_, &before_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  static inline std::atomic<int> count{0};

 private:
  int sig_;
  struct sigaction before_ {};
};

TEST(UniqueFd, ClosesWhatItOwnsOnceAndNothingElse) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    UniqueFd owner(ends[0]);
    UniqueFd moved(std::move(owner));
    EXPECT_EQ(owner.get(), -1);
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.get(), ends[0]);
    EXPECT_TRUE(IsOpen(ends[0]));
  }
  EXPECT_FALSE(IsOpen(ends[0]));  // closed when its owner went

  {
    UniqueFd owner(ends[1]);
    EXPECT_EQ(owner.release(), ends[1]);
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(IsOpen(ends[1]));  // handed over: the caller closes it

  UniqueFd first(ends[1]);
  ASSERT_EQ(::pipe(ends), 0);
  first.reset(ends[0]);  // the one held before is closed
  EXPECT_TRUE(IsOpen(ends[0]));
  UniqueFd second(ends[1]);
  second = std::move(first);  // so is the one a move lands on
  EXPECT_FALSE(IsOpen(ends[1]));
  EXPECT_EQ(second.get(), ends[0]);
  EXPECT_EQ(second.close(), 0);
  EXPECT_FALSE(IsOpen(ends[0]));
  EXPECT_EQ(second.close(), 0);  // holding none, nothing to close
}

TEST(FdIo, MakePipeHoldsBothEndsOrNeither) {
  Pipe pipe = TestPipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_TRUE(pipe.read_end && pipe.write_end);
  EXPECT_NE(::fcntl(pipe.read_end.get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(pipe.write_end.get(), F_GETFL) & O_NONBLOCK, 0);

  errno = 0;
  const Pipe refused = MakePipe(-1);  // flags the system does not know
  EXPECT_FALSE(refused.read_end);
  EXPECT_FALSE(refused.write_end);
  EXPECT_EQ(errno, EINVAL);
}

TEST(FdIo, WriteAllAndReadAllMoveEveryByteWhileSignalsBreakIn) {
  InterruptingSignal interrupting(SIGUSR1);
  Pipe pipe = TestPipe();
  const std::string sent = Numbered(4 << 20);  // many times what the pipe holds
  IoResult written;
  std::thread writer([&] {
    written = WriteAll(pipe.write_end.get(), sent);
    pipe.write_end.reset();
  });
  const pthread_t reader = ::pthread_self();
  const pthread_t writing = writer.native_handle();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(writing, SIGUSR1);
      ::pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  std::string received;
  const IoResult read = ReadAll(pipe.read_end.get(), received);
  done = true;
  interrupter.join();
  writer.join();

  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(written.bytes, sent.size());
  EXPECT_EQ(read.error, 0);
  EXPECT_TRUE(read.ended);
  EXPECT_EQ(read.bytes, sent.size());
  EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes of " << sent.size();
  EXPECT_GT(InterruptingSignal::count.load(), 0);
}

TEST(FdIo, WriteAllWaitsForRoomOnADescriptorThatDoesNotBlock) {
  const std::string sent = Numbered(1 << 20);
  {
    SCOPED_TRACE("the caller waits");
    Pipe pipe = TestPipe(O_CLOEXEC | O_NONBLOCK);
    std::string received;
    std::vector<std::size_t> waits;
    const IoResult written = WriteAll(pipe.write_end.get(), sent, [&](std::size_t so_far) {
      waits.push_back(so_far);
      ReadAll(pipe.read_end.get(), received);  // makes room
    });
    ReadAll(pipe.read_end.get(), received);
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(written.bytes, sent.size());
    EXPECT_TRUE(received == sent);
    ASSERT_FALSE(waits.empty());
    EXPECT_TRUE(std::is_sorted(waits.begin(), waits.end()));
    EXPECT_LT(waits.back(), sent.size());
  }
  {
    SCOPED_TRACE("WriteAll waits");
    Pipe pipe = TestPipe(O_CLOEXEC | O_NONBLOCK);
    std::string received;
    std::thread reader([&] {
      int flags = ::fcntl(pipe.read_end.get(), F_GETFL);
      ::fcntl(pipe.read_end.get(), F_SETFL, flags & ~O_NONBLOCK);
      ReadAll(pipe.read_end.get(), received);
    });
    const IoResult written = WriteAll(pipe.write_end.get(), sent);
    pipe.write_end.reset();
    reader.join();
    EXPECT_EQ(written.error, 0);
    EXPECT_TRUE(received == sent);
  }
}

TEST(FdIo, ReadsOfADescriptorThatDoesNotBlockTakeWhatIsThere) {
  Pipe pipe = TestPipe(O_CLOEXEC | O_NONBLOCK);
  ASSERT_EQ(WriteAll(pipe.write_end.get(), "hello").error, 0);

  char buffer[3];
  IoResult some = ReadSome(pipe.read_end.get(), buffer);
  EXPECT_EQ(std::string(buffer, some.bytes), "hel");  // one read, as far as the buffer goes
  std::string rest;
  IoResult all = ReadAll(pipe.read_end.get(), rest);
  EXPECT_EQ(rest, "lo");
  EXPECT_FALSE(all.ended);  // nothing more for now, but no end
  EXPECT_EQ(all.error, 0);
  some = ReadSome(pipe.read_end.get(), buffer);
  EXPECT_EQ(some.bytes, 0u);
  EXPECT_FALSE(some.ended);
  EXPECT_EQ(some.error, 0);

  pipe.write_end.reset();
  EXPECT_TRUE(ReadSome(pipe.read_end.get(), buffer).ended);
  EXPECT_TRUE(ReadAll(pipe.read_end.get(), rest).ended);
}

TEST(FdIo, PositionalReadsAndWritesKeepToTheirOffsets) {
  testing::TempWorkDir dir;
  const UniqueFd file(::open("slots", O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(file);
  const std::vector<std::uint8_t> slot(50, 0xAB);
  const IoResult written = WriteAllAt(file.get(), slot, 1000);
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(written.bytes, 50u);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_END), 1050);

  std::vector<std::uint8_t> around(20, 0xFF);
  IoResult read = ReadAllAt(file.get(), around, 990);
  EXPECT_EQ(read.bytes, 20u);
  EXPECT_FALSE(read.ended);
  EXPECT_EQ(around,
            (std::vector<std::uint8_t>{0,    0,    0,    0,    0,    0,    0,    0,    0,   0, 0xAB,
                                       0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));
  std::vector<std::uint8_t> past(100);
  read = ReadAllAt(file.get(), past, 1040);
  EXPECT_EQ(read.bytes, 10u);  // as far as the file goes
  EXPECT_TRUE(read.ended);
}

TEST(FdIo, FailuresComeBackAsErrnoValues) {
  {
    SCOPED_TRACE("a pipe that nobody reads");
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    Pipe pipe = TestPipe();
    pipe.read_end.reset();
    const IoResult written = WriteAll(pipe.write_end.get(), "lost");
    ::sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(written.error, EPIPE);
    EXPECT_EQ(written.bytes, 0u);
  }
  {
    SCOPED_TRACE("a descriptor open only for writing");
    Pipe pipe = TestPipe();
    std::string out;
    EXPECT_EQ(ReadAll(pipe.write_end.get(), out).error, EBADF);
    char buffer[4];
    EXPECT_EQ(ReadSome(pipe.write_end.get(), buffer).error, EBADF);
  }
  {
    SCOPED_TRACE("a directory");
    const UniqueFd directory(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::uint8_t> buffer(8);
    EXPECT_EQ(ReadAllAt(directory.get(), buffer, 0).error, EISDIR);
    EXPECT_EQ(WriteAllAt(directory.get(), buffer, 0).error, EBADF);
  }
}

}  // namespace
}  // namespace reelbox
