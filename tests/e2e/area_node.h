// A node for runs of the real program on the files of one area: TESTAREA
// (areas/test/, linking 2:240/1 and 2:240/2, with the maximum age given) and
// OTHER (-D30), its files aged as a test needs and its FILES.BBS.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "e2e/tick_node.h"

namespace qv::test {

// A file's modification time daysOld days back (the run's TZ is UTC).
inline void AgeFile(const std::string& path, int daysOld) {
  const time_t when = std::time(nullptr) - static_cast<time_t>(daysOld) * 86400;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class AreaNode {
 public:
  explicit AreaNode(const std::string& maxAge) {
    node.Configure("", "Area TESTAREA @areas/test/ Test_files " + maxAge +
                           " 2:240/1 2:240/2\r\n"
                           "Area OTHER @areas/other/ Other_files -D30 2:240/1\r\n");
  }
  void File(const std::string& name, int daysOld) const {
    node.dir().Write("areas/test/" + name, "data of " + name);
    AgeFile(node.Path("areas/test/" + name), daysOld);
  }
  void List(const std::string& text) const { node.dir().Write("areas/test/FILES.BBS", text); }
  std::string ListNow() const { return node.dir().Read("areas/test/FILES.BBS"); }
  bool Has(const std::string& name) const { return node.dir().Exists("areas/test/" + name); }
  // A command that cannot be carried out ends with 65.
  void Run(const std::vector<std::string>& words = {"KILL"}, int exitCode = 0) const {
    const ProcessResult r = node.Run(words);
    ASSERT_EQ(r.exitCode, exitCode) << r.out << r.err;
  }

  TickNode node;
};

}  // namespace qv::test
