// A real full disk: a small file system mounted for the test, in a mount namespace of its
// own (as root; elsewhere the injected faults of the other tests stand in for it).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "activities/add_records.hpp"
#include "support/child_process.hpp"
#include "support/data_files.hpp"
#include "support/private_mounts.hpp"
#include "support/program_harness.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    // The mount is the test's own: the machine's mount table never holds it.
    if (const std::string why = testing::MakeMountsPrivate(); !why.empty()) GTEST_SKIP() << why;
    mount_point_ = p_.dir.path() / "small";
    fs::create_directory(mount_point_);
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }

  ProgramHarness p_;
  fs::path mount_point_;
  bool mounted_ = false;
};

TEST_F(FullDisk, AddingShowsTheMessageAndLeavesNoPartOfASlot) {
  // 182 slots fill the 64 KiB but for 16 bytes: the next slot starts and cannot be ended.
  const fs::path file = mount_point_ / "VIDEO1.DAT";
  testing::WriteNumberedFile(file, 182);
  ASSERT_EQ(fs::file_size(file), 182 * kSlotSize);
  const std::string before = testing::FileBytes(file);
  p_.state.CurrentPath = file.string();
  bool shown = false;
  p_.terminal().Type("Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95\r").Then([&] {
    shown = true;
    EXPECT_EQ(p_.Message().text, "Insufficient Drive Space") << p_.Screen(11, 11);
  });
  p_.terminal().Press(keys::kEnter);
  p_.EnterActivity("ADD   ");
  AddRecords(p_.console(), p_.state, p_.file);
  EXPECT_TRUE(shown);
  EXPECT_EQ(fs::file_size(file), 182 * kSlotSize);
  EXPECT_TRUE(testing::FileBytes(file) == before);
  EXPECT_FALSE(p_.file.IsOpen());
}

TEST_F(FullDisk, AFlushThatFailsOnTheDiskWhenTheFileIsClosedIsReported) {
  // A file system on a disk (a loop device) whose own medium, the small file system, is
  // full: the record goes into the file at once, and only its flush to the disk fails. Its
  // blocks are as large as the medium's pages, so that the record's block, never written
  // before, has no room on the medium.
  for (const char* program : {"mkfs.ext2", "mount", "umount"}) {
    if (testing::OnPath(program).empty())
      GTEST_SKIP() << program << " is not on the PATH (Debian's e2fsprogs and mount packages)";
  }
  const fs::path image = mount_point_ / "disk.img";
  const fs::path disk = p_.dir.path() / "disk";
  fs::create_directory(disk);
  std::ofstream(image).close();
  fs::resize_file(image, 4 << 20);  // sparse: no page of it is stored yet
  const testing::ProgramRun made = testing::RunLimited(
      {"mkfs.ext2", "-q", "-F", "-m", "0", "-N", "16", "-b", "4096", image.string()},
      std::chrono::seconds(30));
  ASSERT_EQ(made.status, 0) << made.err;
  const testing::ProgramRun mounted = testing::RunLimited(
      {"mount", "-o", "loop", image.string(), disk.string()}, std::chrono::seconds(30));
  if (mounted.status != 0) GTEST_SKIP() << "no loop device here: " << mounted.err;
  struct Unmounted {
    fs::path point;
    ~Unmounted() { ::umount2(point.c_str(), MNT_DETACH); }
  } unmounted{disk};
  {
    // The medium fills up.
    std::ofstream filler(mount_point_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }
  p_.state.CurrentPath = (disk / "VIDEO1.DAT").string();
  testing::BoxMessage seen;
  p_.terminal().Type("Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95\r");
  p_.AnswerMessage(seen);
  p_.EnterActivity("ADD   ");
  AddRecords(p_.console(), p_.state, p_.file);
  EXPECT_EQ(seen.text, "Insufficient Drive Space") << p_.Screen(11, 11);
  EXPECT_FALSE(p_.file.IsOpen());
}

}  // namespace
}  // namespace reelbox
