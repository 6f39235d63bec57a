#include "platform/name_index.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/posix_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

class NameIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"README", "readme", "A.TIC", "c.TXT", "Mixed.Zip"}) dir_.Write(name, "");
    dir_.MakeDir("SUB.TIC");
  }
  test::TempDir dir_;
  PosixEnv env_;
};

// The index gives what the scan of the directory gives, for every kind of name.
TEST_F(NameIndexTest, FindsWhatTheDirectoryScanFinds) {
  const char* const names[] = {"readme", "README", "ReadMe", "a.tic", "A.TIC", "sub.tic",
                               "C.txt",  "MIXED.ZIP", "*.TIC", "a.ti?", "none.tic", ""};
  DirectoryNameIndex index(env_);
  for (const char* name : names) {
    const auto scanned = FindNameNoCase(env_, dir_.path(), name);
    if (scanned && (*scanned == "readme" || *scanned == "README") &&
        std::string(name) != *scanned) {
      // Two spellings of one name: either may be the one found.
      EXPECT_TRUE(index.Find(dir_.path(), name).has_value()) << name;
      continue;
    }
    EXPECT_EQ(index.Find(dir_.path(), name), scanned) << name;
    EXPECT_EQ(index.ExistingPath(dir_.path(), name), ExistingPathNoCase(env_, dir_.path(), name))
        << name;
  }
  EXPECT_EQ(index.Find(dir_ / "nowhere/", "a.tic"), std::nullopt);
}

// What the run stores after the first lookup is found under its own
// spelling, and what was removed meanwhile is never named.
TEST_F(NameIndexTest, FollowsTheRunsOwnChanges) {
  DirectoryNameIndex index(env_);
  ASSERT_EQ(index.Find(dir_.path(), "new.zip"), std::nullopt);
  dir_.Write("New.Zip", "");
  index.Added(dir_.path(), "New.Zip");
  EXPECT_EQ(index.Find(dir_.path(), "NEW.ZIP"), "New.Zip");
  EXPECT_EQ(index.ExistingPath(dir_.path(), "new.zip"), dir_ / "New.Zip");

  ASSERT_TRUE(env_.Remove(dir_ / "Mixed.Zip"));
  EXPECT_EQ(index.Find(dir_.path(), "mixed.zip"), std::nullopt);
  EXPECT_EQ(index.ExistingPath(dir_.path(), "mixed.zip"), dir_ / "mixed.zip");
  // A name added to a directory never looked at is read with the rest.
  dir_.MakeDir("other");
  dir_.Write("other/Late.Txt", "");
  index.Added(dir_ / "other/", "Late.Txt");
  EXPECT_EQ(index.Find(dir_ / "other/", "LATE.TXT"), "Late.Txt");
}

}  // namespace
}  // namespace qv
