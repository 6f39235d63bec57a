/*
 * Offers a zip with a description member to records with and without a description of their own,
 * and checks that TakeArchiveDescription fills in only those that have none. The first line must
 * become the description and the rest the long one.
 */
#include "tic/descriptions/archive_description.h"

#include <gtest/gtest.h>

#include "support/fake_env.h"
#include "support/test_archives.h"

namespace qv {
namespace {

TEST(TakeArchiveDescription, OnlyARecordWithoutAnyDescriptionTakesOne) {
#ifndef QV_HAVE_LIBARCHIVE
  GTEST_SKIP() << "built without libarchive";
#endif
  const std::string zip = test::ArchiveBytes(test::ArchiveKind::kZipDeflate,
                                             {{"DESC.SDI", "From the archive\r\nsecond line\r\n"}});
  struct Case {
    const char* what;
    std::optional<std::string> desc;
    std::vector<std::string> ldesc;
    bool taken;
  } cases[] = {
      {"no description", std::nullopt, {}, true},
      {"a blank Desc line", "  ", {}, true},
      {"a Desc line", "Given", {}, false},
      {"only a long description", std::nullopt, {"Long"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TicInfo tic;
    tic.desc = c.desc;
    // Keeps both forms of the description in step, as in a record that was read.
    if (c.desc) tic.descLines = {*c.desc};
    tic.ldesc = c.ldesc;
    test::FakeEnv env;
    Log log(env, nullptr);
    BufFile data = BufFile::FromBytes(zip);
    EXPECT_EQ(TakeArchiveDescription(log, tic, data, zip.size()), c.taken);
    if (!c.taken) {
      EXPECT_EQ(tic.desc, c.desc);
      continue;
    }
    EXPECT_EQ(tic.desc, "From the archive");
    // The blank line is replaced, not kept in front of the new one.
    EXPECT_EQ(tic.descLines, std::vector<std::string>{"From the archive"});
    EXPECT_EQ(tic.ldesc, std::vector<std::string>{"second line"});
    // The data is left at its start for whoever reads it next.
    EXPECT_EQ(data.Position(), 0);
  }
}

}  // namespace
}  // namespace qv
