#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/program_harness.hpp"
#include "widgets/forms/desktop.hpp"
#include "widgets/forms/paths.hpp"

namespace reelbox::forms {
namespace {

namespace fs = std::filesystem;

TEST(FormsPaths, Patterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"VIDEO1.DAT", "*.*", true},
      {"README", "*.*", true},  // "*.*" takes every name
      {"VIDEO1.DAT", "*.DAT", true},
      {"video1.dat", "*.DAT", true},  // letters in either case
      {"VIDEO1.DATA", "*.DAT", false},
      {"VIDEO1.DAT", "*.TXT", false},
      {"VIDEO1.DAT", "VIDEO?.DAT", true},
      {"VIDEO12.DAT", "VIDEO?.DAT", false},
      {"VIDEO.DAT", "VIDEO?.DAT", false},
      {"A.DAT", "A.DAT", true},
      {"A.DAT", "B.DAT", false},
      {"VIDEO1", "VIDEO*.*", true},
      {"X.TAR.GZ", "*.GZ", true},
      {"ABC", "A*C", true},
      {"ABXC", "A*C", true},
      {"ABCD", "A*C", false},
      {"A.DAT", "", false},
      {"*", "*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
  }
  EXPECT_TRUE(HasWildcard("*.DAT"));
  EXPECT_TRUE(HasWildcard("A?"));
  EXPECT_FALSE(HasWildcard("A.DAT"));
}

TEST(FormsPaths, PatternsTakeEveryOtherByteAsItselfInAnyLocale) {
  struct Case {
    const char* name;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"[A].DAT", "[A].DAT", true},  // a bracket is no set of characters
      {"A.DAT", "[A].DAT", false},
      {"A\\B.DAT", "A\\B.DAT", true},  // nor a backslash an escape
      {"A*B.DAT", "A\\*.DAT", false},
      {"AB.DAT", "A\\*.DAT", false},
      {"A\\B.DAT", "A\\*.DAT", true},
      {"CAF\xe9.DAT", "*.DAT", true},  // a name in another character set
      {"caf\xe9.dat", "CAF?.DAT", true},
      {"\xc3\xa9t\xc3\xa9.dat", "\xc3\xa9T\xc3\xa9.DAT", true},
      {"\xc3\xa9T\xc3\xa9.DAT", "\xc3\x89T\xc3\x89.DAT", false},  // only a to z have capitals
      {"\xc3\xa9.DAT", "?.DAT", false},  // a question mark stands for one byte
      {"\xc3\xa9.DAT", "??.DAT", true},
      {"A.DAT", std::string_view("A.DAT\0*", 7), false},
  };
  const char* const locales[] = {"C", "C.UTF-8"};
  for (const char* locale : locales) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, locale) == nullptr) {
      ADD_FAILURE() << "no locale " << locale;
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": " + c.name + " ~ " + std::string(c.pattern));
      EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
    }
    std::setlocale(LC_ALL, before.c_str());
  }
}

TEST(FormsPaths, JoiningAndLastComponents) {
  EXPECT_EQ(JoinPath("/", "A.DAT"), "/A.DAT");
  EXPECT_EQ(JoinPath("/home/films", "A.DAT"), "/home/films/A.DAT");
  EXPECT_EQ(LastComponent("/home/films"), "films");
  EXPECT_EQ(LastComponent("/"), "/");
  EXPECT_EQ(LastComponent("A.DAT"), "A.DAT");
}

TEST(FormsPaths, ResolvingTypedPaths) {
  testing::TempWorkDir dir;
  const std::string base = fs::current_path().string();
  fs::create_directories("films/old");
  std::ofstream("films/Alien.dat").put('x');
  struct Case {
    const char* text;
    std::string resolved;
  };
  const Case cases[] = {
      {"", base},
      {".", base},
      {"films", base + "/films"},
      {"films/", base + "/films"},
      {"films/old/..", base + "/films"},
      {"./films//old", base + "/films/old"},
      {"FILMS/OLD", base + "/films/old"},  // typed in capitals
      {"FILMS/ALIEN.DAT", base + "/films/Alien.dat"},
      {"FILMS/NEW/X.DAT", base + "/films/NEW/X.DAT"},  // what does not exist stays as typed
      {"/", "/"},
      {"/..", "/"},
      {"/tmp/../tmp", "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResolvePath(base, c.text), c.resolved);
  }
}

TEST(FormsPaths, ReadingADirectory) {
  testing::TempWorkDir dir;
  fs::create_directories("b-dir/inner");
  fs::create_directory("A-dir");
  fs::create_directory(".hidden");
  for (const char* name : {"b.dat", "A.DAT", "C.TXT", ".profile"}) std::ofstream(name).put('x');
  fs::create_symlink("A.DAT", "LINK.DAT");
  fs::create_symlink("b-dir", "Z-link");
  fs::create_symlink("missing", "DANGLING");
  const DirectoryEntries found = ReadDirectory(fs::current_path().string());
  EXPECT_EQ(found.files, (std::vector<std::string>{"A.DAT", "b.dat", "C.TXT", "LINK.DAT"}));
  EXPECT_EQ(found.directories, (std::vector<std::string>{"A-dir", "b-dir", "Z-link"}));
  EXPECT_EQ(testing::ErrorOf([] { ReadDirectory((fs::current_path() / "nowhere").string()); }),
            error::kPathNotFound);
}

TEST(FormsPaths, DrivesFromTheMountTable) {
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

TEST(FormsPaths, DrivesFromTheMountTableAsTheSystemWritesIt) {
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

TEST(FormsPaths, DriveNamesThatCanBeToldApart) {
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
