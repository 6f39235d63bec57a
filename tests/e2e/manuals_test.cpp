// Every manual of the source tree renders, and neither man nor groff has a
// warning about it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(Manuals, EveryManualRendersWithoutAWarning) {
  int manuals = 0;
  for (const auto& entry : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/man")) {
    SCOPED_TRACE(entry.path().string());
    ++manuals;
    const ProcessResult shown =
        RunProgram({"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", entry.path().string()}, "",
                   {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_GT(shown.out.size(), 500u);
  }
  EXPECT_GE(manuals, 4);
}

}  // namespace
}  // namespace qv::test
