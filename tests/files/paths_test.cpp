#include "files/paths.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;

TEST(Paths, Patterns) {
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

TEST(Paths, PatternsTakeEveryOtherByteAsItselfInAnyLocale) {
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

TEST(Paths, JoiningAndLastComponents) {
  EXPECT_EQ(JoinPath("/", "A.DAT"), "/A.DAT");
  EXPECT_EQ(JoinPath("/home/films", "A.DAT"), "/home/films/A.DAT");
  EXPECT_EQ(LastComponent("/home/films"), "films");
  EXPECT_EQ(LastComponent("/"), "/");
  EXPECT_EQ(LastComponent("A.DAT"), "A.DAT");
}

TEST(Paths, ResolvingTypedPaths) {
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

TEST(Paths, ReadingADirectory) {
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

}  // namespace
}  // namespace reelbox
