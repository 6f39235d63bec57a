// The example node that README and the demo point a newcomer to must stay a
// configuration the program accepts.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(ExampleNode, ConfigurationIsAcceptedAndRewritten) {
  test::TempDir node;
  const std::string root = node.path().substr(0, node.path().size() - 1);
  const std::string cfgTemplate =
      test::ReadFile(std::string(QV_SOURCE_DIR) + "/examples/node/QUARVELT.CFG.in");
  ASSERT_NE(cfgTemplate.find("@NODE@"), std::string::npos);
  node.Write("QUARVELT.CFG", ReplaceAll(cfgTemplate, "@NODE@", root));
  for (const char* dir : {"in", "hold", "netmail", "packets", "passthru", "files/demofiles",
                          "dupes", "outbound"})
    node.MakeDir(dir);

  const test::ProcessResult r = test::RunProgram(
      {test::BinaryPath("quarvelt"), "-C" + (node / "QUARVELT.CFG"), "SORT"}, node.path(),
      {"TZ=UTC0"}, 60);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("Syntax error"), std::string::npos) << r.out;
  // SORT rewrites a configuration only when it was read.
  const std::string rewritten = node.Read("QUARVELT.CFG");
  EXPECT_NE(rewritten, ReplaceAll(cfgTemplate, "@NODE@", root));
  EXPECT_NE(rewritten.find("DEMOFILES " + root + "/files/demofiles/"), std::string::npos)
      << rewritten;
  EXPECT_NE(rewritten.find("DEMOPASS -P"), std::string::npos) << rewritten;
}

}  // namespace
}  // namespace qv
