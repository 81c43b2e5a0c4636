#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "widgets/forms/desktop.hpp"

namespace reelbox::forms {
namespace {

TEST(FormsDrives, DrivesFromTheMountTable) {
  const std::string table =
      "proc /proc proc rw,relatime 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "server:/export /net/archive nfs4 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "broken line\n"
      "\n";
  EXPECT_EQ(DrivesFromMountTable(table),
            (std::vector<std::string>{"/", "/home", "/media/usb stick", "/net/archive", "/tmp"}));
  EXPECT_EQ(DrivesFromMountTable(""), (std::vector<std::string>{"/"}));
}

TEST(FormsDrives, DrivesFromTheMountTableAsTheSystemWritesIt) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> drives;
  };
  const Case cases[] = {
      {"a blank, a tab, a line end and a backslash, escaped",
       "/dev/sdb1 /media/a\\040b\\011c\\012d\\134e vfat rw 0 0\n",
       {"/", "/media/a b\tc\nd\\e"}},
      {"an escape at the end", "/dev/sdb1 /media/stick\\040 vfat rw 0 0\n", {"/", "/media/stick "}},
      {"fields apart by tabs and blanks",
       "  /dev/sdb1\t /media/usb \t vfat\trw 0 0\n",
       {"/", "/media/usb"}},
      {"no line end after the last line", "/dev/sdb1 /media/usb vfat rw 0 0", {"/", "/media/usb"}},
      {"a carriage return in a mount point",
       "/dev/sdb1 /media/a\rb vfat rw 0 0\n",
       {"/", "/media/a\rb"}},
      {"two fields only", "/dev/sdb1 /media/usb\n/dev/sdc1 /media/usb \n", {"/"}},
      {"a relative mount point", "/dev/sdb1 media/usb vfat rw 0 0\n", {"/"}},
      {"file systems of real kinds in the system's own trees: no drives",
       "tmpfs /proc/driver/x tmpfs rw 0 0\n/dev/sdb1 /sys/fs/x ext4 rw 0 0\n"
       "/dev/sdc1 /proc ext4 rw 0 0\ntmpfs /sys tmpfs rw 0 0\n/dev/sdd1 /dev/x vfat rw 0 0\n",
       {"/"}},
      {"names that only begin like those trees: drives",
       "/dev/sdb1 /process vfat rw 0 0\n/dev/sdc1 /system ext4 rw 0 0\n"
       "/dev/sdd1 /devices ext4 rw 0 0\n",
       {"/", "/devices", "/process", "/system"}},
      {"a long line",
       "overlay /var/lib/overlay overlay rw,lowerdir=" + std::string(100000, 'x') +
           " 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n",
       {"/", "/media/usb", "/var/lib/overlay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DrivesFromMountTable(c.table), c.drives);
  }
}

TEST(FormsDrives, DriveNamesThatCanBeToldApart) {
  struct Case {
    const char* name;
    std::vector<std::string> drives;
    int width;
    std::vector<std::string> shown;
  };
  std::vector<std::string> many;  // /media/disk-01/data to /media/disk-12/data
  for (int i = 1; i <= 12; ++i)
    many.push_back("/media/disk-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/data");
  const Case cases[] = {
      {"names that fit are whole",
       {"/", "/home", "/media/usb12"},
       12,
       {"/", "/home", "/media/usb12"}},
      {"a long one keeps its end",
       {"/media/disks/d1", "/media/disks/d2"},
       12,
       {".../disks/d1", ".../disks/d2"}},
      {"where the ends look alike, the beginnings tell them apart",
       {"/media/usb1/films/new", "/mnt/usb2/films/new"},
       12,
       {"/me...ms/new", "/mn...ms/new"}},
      {"only the one that looks like another keeps its beginning",
       {"/a/films/new", "/media/x/films/new", "/mnt/y/films/new"},
       12,
       {"/a/films/new", "/me...ms/new", "/mn...ms/new"}},
      {"UTF-8 in code page 437",
       {"/media/cl\xC3\xA9", "/media/\xE2\x82\xAC"},
       12,
       {"/media/cl\x82", "/media/?"}},
      {"names that cannot be told apart in the room stay as near as they come",
       {"/media/aaaaaaaaaa1aaaaaaaaaa", "/media/aaaaaaaaaa2aaaaaaaaaa"},
       12,
       {"/media/a...a", "/media/a...a"}},
      {"narrower than the mark", {"/media/usb"}, 3, {"usb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortDriveNames(c.drives, c.width), c.shown);
  }
  const std::vector<std::string> shown = ShortDriveNames(many, 12);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(many[i] + " shown as " + shown[i]);
    EXPECT_LE(shown[i].size(), 12u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown[i]), 1);
  }
}

}  // namespace
}  // namespace reelbox::forms
