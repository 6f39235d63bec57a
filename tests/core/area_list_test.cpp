#include "core/area_list.h"

#include <gtest/gtest.h>

#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

Area MakeArea(const std::string& tag, std::optional<std::string> path, const std::string& text) {
  Area area;
  area.tag = tag;
  area.path = std::move(path);
  area.description = text;
  return area;
}

class AreaListTest : public ::testing::Test {
 protected:
  AreaListTest() {
    config.areaFile = dir / "areas.bbs";
    config.areaTemplate = dir / "areas.tpl";
    dir.Write("quarvelt.cfg", "");
    config.AddArea(MakeArea("ONE", "/files/one/", "First area"));
    Area barred = MakeArea("TWO", "/files/two/", "Second");
    barred.barricade = "/bbs/two.bar";
    config.AddArea(std::move(barred));
    Area hidden = MakeArea("HIDDEN", "/files/h/", "Hidden");
    hidden.options = kAreaHidden;
    config.AddArea(std::move(hidden));
    config.AddArea(MakeArea("PASS", std::nullopt, "Pass through"));
  }

  std::string Generate(const std::string& templateText) {
    dir.Write("areas.tpl", templateText);
    EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"), AreaListResult::kWritten);
    return dir.Read("areas.bbs");
  }

  TempDir dir;
  Config config;
  test::FakeEnv env;
};

TEST_F(AreaListTest, OneLinePerListedArea) {
  // Hidden and pass-through areas never appear.
  EXPECT_EQ(Generate("%t %d\n"), "ONE First area\r\nTWO Second\r\n");
}

TEST_F(AreaListTest, BarricadeCodeWritesItsOwnLine) {
  EXPECT_EQ(Generate("Area %T\r\n%b\nPath %P\n"),
            "Area ONE\r\n\r\nPath /files/one/\r\n"
            "Area TWO\r\n  FileBarricade /bbs/two.bar\r\n\r\nPath /files/two/\r\n");
}

TEST_F(AreaListTest, TemplateCodes) {
  const Area& area = *config.areas[0];
  const struct {
    const char* line;
    const char* expanded;
  } cases[] = {
      {"%t|%T|%d|%D|%p|%P", "ONE|ONE|First area|First area|/files/one/|/files/one/"},
      {"100%% sure", "100% sure"},
      {"%x%y", "xy"},
      {"end%", "end"},
      {"%b", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandTemplateLine(c.line, area), c.expanded) << c.line;
}

TEST_F(AreaListTest, LongExpansionIsCut) {
  config.areas[0]->description = std::string(5000, 'd');
  EXPECT_EQ(ExpandTemplateLine("%d%d", *config.areas[0]).size(), kMaxAreaListLine);
}

TEST_F(AreaListTest, EmptyTemplateGivesAnEmptyList) { EXPECT_EQ(Generate(""), ""); }

TEST_F(AreaListTest, OnlyTheFirstTwentyTemplateLinesCount) {
  std::string lines;
  for (int i = 1; i <= 25; ++i) lines += std::to_string(i) + "\n";
  config.areas.resize(1);
  std::string expected;
  for (int i = 1; i <= 20; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(Generate(lines), expected);
}

TEST_F(AreaListTest, LongTemplateLinesComeInPieces) {
  config.areas.resize(1);
  // A piece of 195 characters, and the rest as a line of its own.
  EXPECT_EQ(Generate(std::string(195, 'a') + "%t\n"), std::string(195, 'a') + "\r\nONE\r\n");
}

TEST_F(AreaListTest, NothingHappensWithoutSettingsOrTemplate) {
  dir.Write("areas.bbs", "old");
  EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"), AreaListResult::kNoTemplate);
  EXPECT_EQ(dir.Read("areas.bbs"), "old");
  Config bare = Config{};
  EXPECT_EQ(GenerateAreaList(env, bare, dir / "quarvelt.cfg"), AreaListResult::kNotConfigured);
}

TEST_F(AreaListTest, ListNewerThanTheConfigurationIsKept) {
  dir.Write("areas.tpl", "%t\n");
  dir.Write("areas.bbs", "old");
  env.SetFileTime(dir / "quarvelt.cfg", 1000000);
  env.SetFileTime(dir / "areas.bbs", 1000001);
  EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"), AreaListResult::kUpToDate);
  EXPECT_EQ(dir.Read("areas.bbs"), "old");
  // Written in the same second, the configuration may be the newer one.
  env.SetFileTime(dir / "quarvelt.cfg", 1000001);
  EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"), AreaListResult::kWritten);
}

// A template that is there but cannot be read whole would give every area a
// short entry, or none: the old list stays.
TEST_F(AreaListTest, UnreadableTemplateKeepsTheOldList) {
  for (const auto kind : {test::FakeEnv::kFaultOpenForRead, test::FakeEnv::kFaultRead}) {
    SCOPED_TRACE(kind);
    dir.Write("areas.tpl", "%t\n");
    dir.Write("areas.bbs", "old");
    env.SetFileTime(dir / "areas.bbs", 0);
    env.FailOperation(1, kind);
    EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"),
              AreaListResult::kTemplateUnreadable);
    EXPECT_TRUE(env.OperationFailed());
    env.ClearFailures();
    EXPECT_EQ(dir.Read("areas.bbs"), "old");
  }
}

TEST_F(AreaListTest, FailedWriteKeepsTheOldList) {
  dir.Write("areas.tpl", "%t\n");
  dir.Write("areas.bbs", "old");
  env.SetFileTime(dir / "areas.bbs", 0);
  env.FailRenames();
  EXPECT_EQ(GenerateAreaList(env, config, dir / "quarvelt.cfg"), AreaListResult::kWriteFailed);
  EXPECT_EQ(dir.Read("areas.bbs"), "old");
}

}  // namespace
}  // namespace qv
