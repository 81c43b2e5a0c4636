// A real full disk: a small file system mounted for the test, in a mount namespace of its
// own (as root; elsewhere the injected faults of the other tests stand in for it).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "activities/add_records.hpp"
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

}  // namespace
}  // namespace reelbox
