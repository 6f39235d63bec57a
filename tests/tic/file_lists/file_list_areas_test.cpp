// What the file list takes from an area: the files its list names that lie
// in its directory as plain files, in the list's order, each as the
// directory spells it, also where the file system finds names whatever
// their letter case.
#include "tic/file_lists/file_list_areas.h"

#include <unistd.h>

#include <deque>

#include <gtest/gtest.h>

#include "platform/wildcard.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Looks names up as a file system that folds letter case does: a name in
// any case finds the directory's entry of that name.
class FoldingEnv : public test::FakeEnv {
 public:
  void StatNames(const NextLookup& next, const NamesDone& done) override {
    std::deque<std::string> spelled;
    FakeEnv::StatNames(
        [&](NameLookup& lookup) {
          if (!next(lookup)) return false;
          for (std::string_view& name : lookup.names)
            for (const DirEntry& entry : Search(lookup.dir, "*", SearchKind::kWithDirectories))
              if (FoldedCase(entry.name) == FoldedCase(std::string(name)))
                name = spelled.emplace_back(entry.name);
          return true;
        },
        done);
  }
};

std::vector<std::string> Listed(Env& env, const Area& area) {
  Log log(env, nullptr);
  std::vector<std::string> names;
  for (const FileListArea& listed : GatherFileListAreas(env, log, {&area}))
    for (const FileListEntry& file : listed.files)
      names.push_back(std::string(file.name) + " " + std::to_string(file.size) + " " +
                      std::string(file.description));
  return names;
}

TEST(GatherFileListAreas, PlainFilesOfTheListAsTheDirectorySpellsThem) {
  test::TempDir dir;
  dir.Write("FILES.BBS",
            "B.ZIP Second\r\nA.ZIP First\r\nGONE.ZIP not there\r\nlower.zip other case\r\n"
            "LINK.ZIP a link\r\nSUB a directory\r\n");
  dir.Write("A.ZIP", "a");
  dir.Write("B.ZIP", "bb");
  dir.Write("LOWER.ZIP", "low");
  dir.Write("TARGET", "t");
  ASSERT_EQ(::symlink("TARGET", (dir / "LINK.ZIP").c_str()), 0);
  dir.MakeDir("SUB");
  Area area;
  area.tag = "AREA";
  area.path = dir.path();
  const std::vector<std::string> expected = {"B.ZIP 2 Second", "A.ZIP 1 First",
                                             "LOWER.ZIP 3 other case"};
  test::FakeEnv env;
  EXPECT_EQ(Listed(env, area), expected);
  FoldingEnv folding;
  EXPECT_EQ(Listed(folding, area), expected);
}

}  // namespace
}  // namespace qv
