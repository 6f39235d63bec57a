// The two archive tools print their usage text for "-?", byte for byte, and
// end with 0; ZorpDir shares UnZorp's text.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

constexpr char kUsage[] =
    "USE: UNZORP [inbound]\n"
    "     Unpacks ZRP archives. If INBOUND is specified, this path will be\n"
    "     used, otherwise the current directory will be used.\n";

class ToolUsage : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolUsage, PrintsTheUsageText) {
  test::TempDir dir;
  dir.Write("KEEP.ZRP", "not touched");
  const test::ProcessResult r =
      test::RunProgram({test::BinaryPath(GetParam()), "-?"}, dir.path(), {"TZ=UTC0"}, 30);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "");
  // Asking for the usage text does no work in the directory.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"KEEP.ZRP"});
  EXPECT_EQ(dir.Read("KEEP.ZRP"), "not touched");
}

INSTANTIATE_TEST_SUITE_P(BothTools, ToolUsage, ::testing::Values("unzorp", "zorpdir"));

}  // namespace
}  // namespace qv
