// Looking many names of directories up at once: each answer is what a
// look at the entry itself (never through a link) gives, whatever threads
// the batch was spread over, and FakeEnv hands the call through.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix_env.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// Every lookup's answers, checked to come in the order of the lookups.
std::vector<std::vector<NameInfo>> Looked(Env& env, const std::vector<NameLookup>& lookups) {
  std::vector<std::vector<NameInfo>> answers;
  size_t given = 0;
  const auto next = [&](NameLookup& lookup) {
    if (given == lookups.size()) return false;
    lookup = lookups[given++];
    return true;
  };
  env.StatNames(next, [&](size_t lookup, std::vector<NameInfo>& looked) {
    EXPECT_EQ(lookup, answers.size());
    answers.push_back(std::move(looked));
  });
  return answers;
}

class StatNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("FILE.ZIP", "12345");
    dir_.Write("empty", "");
    dir_.MakeDir("SUB");
    dir_.Write("SUB/INNER.ZIP", "x");
    ASSERT_EQ(::symlink("FILE.ZIP", (dir_ / "LINK.ZIP").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir_ / "DANGLING.ZIP").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
    ASSERT_TRUE(env_.SetFileTime(dir_ / "FILE.ZIP", 1009843200));
  }

  TempDir dir_;
  PosixEnv env_;
};

TEST_F(StatNamesTest, EachNameAsTheEntryItselfIs) {
  struct Case {
    std::string_view name;
    NameKind kind;
  } cases[] = {
      {"FILE.ZIP", NameKind::kFile},          {"empty", NameKind::kFile},
      {"SUB", NameKind::kDirectory},          {"LINK.ZIP", NameKind::kSymbolicLink},
      {"DANGLING.ZIP", NameKind::kSymbolicLink}, {"PIPE", NameKind::kOther},
      {"file.zip", NameKind::kMissing},       {"GONE.ZIP", NameKind::kMissing},
      {"SUB/INNER.ZIP", NameKind::kMissing},  {"", NameKind::kMissing},
      {std::string_view("FILE.ZIP\0x", 10), NameKind::kMissing},
  };
  NameLookup lookup{dir_.path(), {}};
  for (const Case& c : cases) lookup.names.push_back(c.name);
  test::FakeEnv fake(env_);
  for (Env* env : std::initializer_list<Env*>{&env_, &fake}) {
    const auto answers = Looked(*env, {lookup});
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ(answers[0][i].kind, cases[i].kind) << cases[i].name;
    EXPECT_EQ(answers[0][0].size, 5u);
    EXPECT_EQ(answers[0][0].modified, 1009843200);
    // The link's own size: the length of what it names.
    EXPECT_EQ(answers[0][3].size, 8u);
  }
}

TEST_F(StatNamesTest, ManyNamesOverThreadsEqualSingleLooks) {
  const std::vector<std::string_view> distinct = {"FILE.ZIP", "empty", "SUB",  "LINK.ZIP",
                                                  "GONE",     "PIPE",  "DANGLING.ZIP"};
  // Enough names for every thread the env would use, in several
  // directories, one of them missing.
  std::vector<NameLookup> lookups{{dir_.path(), {}}, {dir_ / "SUB", {}}, {dir_ / "none/", {}}};
  for (NameLookup& lookup : lookups)
    for (size_t i = 0; i < 20000; ++i)
      lookup.names.push_back(i % 3 ? distinct[i % distinct.size()] : "INNER.ZIP");
  const auto answers = Looked(env_, lookups);
  ASSERT_EQ(answers.size(), lookups.size());
  for (size_t l = 0; l < lookups.size(); ++l) {
    ASSERT_EQ(answers[l].size(), lookups[l].names.size());
    for (size_t i = 0; i < lookups[l].names.size(); ++i) {
      const std::string path = lookups[l].dir + "/" + std::string(lookups[l].names[i]);
      struct stat st;
      const bool there = ::lstat(path.c_str(), &st) == 0;
      const NameInfo& answer = answers[l][i];
      ASSERT_EQ(answer.kind != NameKind::kMissing, there) << path;
      if (!there) continue;
      ASSERT_EQ(answer.size, static_cast<uint64_t>(st.st_size)) << path;
      if (answer.kind == NameKind::kFile) {
        ASSERT_EQ(answer.modified, env_.Stat(path)->modified) << path;
      }
    }
  }
}

TEST_F(StatNamesTest, NoLookupsNoAnswers) {
  EXPECT_TRUE(Looked(env_, {}).empty());
  const auto answers = Looked(env_, {{dir_.path(), {}}, {dir_ / "none/", {}}});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].empty() && answers[1].empty());
}

}  // namespace
}  // namespace qv
