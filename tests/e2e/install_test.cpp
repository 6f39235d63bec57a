// "make install" as packaging runs it (DESTDIR and PREFIX), from this source
// tree and its build: every file lands where it belongs, the installed
// programs run the demo node, the manuals render without a warning, and
// "make uninstall" takes it all away again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

ProcessResult Make(const std::string& target, const std::string& destDir) {
  // A make started from make would otherwise join its parent's job server.
  return RunProgram({"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MAKELEVEL", "-u", "MFLAGS", "make",
                     "-s", "-C", QV_SOURCE_DIR, target, std::string("BUILD=") + QV_BIN_DIR,
                     "DESTDIR=" + destDir, "PREFIX=/usr"},
                    "", {}, 120);
}

uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(entry.path().string().substr(root.size()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Install, EveryFileInPlaceTheDemoRunsAndUninstallRemovesThem) {
  TempDir dir;
  const std::string dest = dir / "stage";
  const ProcessResult installed = Make("install-files", dest);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

  const struct {
    const char* path;
    uint32_t mode;
  } expected[] = {
      {"/usr/bin/quarvelt", 0755},
      {"/usr/bin/unzorp", 0755},
      {"/usr/bin/zorpdir", 0755},
      {"/usr/share/doc/quarvelt/README.md", 0644},
      {"/usr/share/doc/quarvelt/examples/binkd.conf.fragment", 0644},
      {"/usr/share/doc/quarvelt/examples/crontab", 0644},
      {"/usr/share/doc/quarvelt/examples/demo.sh", 0644},
      {"/usr/share/doc/quarvelt/examples/mailer-user.txt", 0644},
      {"/usr/share/doc/quarvelt/examples/node/QUARVELT.CFG.in", 0644},
      {"/usr/share/man/man1/quarvelt.1", 0644},
      {"/usr/share/man/man1/unzorp.1", 0644},
      {"/usr/share/man/man1/zorpdir.1", 0644},
      {"/usr/share/man/man5/quarvelt.cfg.5", 0644},
  };
  std::vector<std::string> paths;
  for (const auto& file : expected) {
    paths.push_back(file.path);
    EXPECT_EQ(ModeOf(dest + file.path), file.mode) << file.path;
  }
  EXPECT_EQ(FilesBelow(dest), paths);  // nothing else

  // Each manual renders, and groff has nothing to say about it.
  for (const char* manual : {"man1/quarvelt.1", "man1/unzorp.1", "man1/zorpdir.1",
                             "man5/quarvelt.cfg.5"}) {
    SCOPED_TRACE(manual);
    const ProcessResult shown = RunProgram(
        {"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", dest + "/usr/share/man/" + manual},
        "", {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_GT(shown.out.size(), 500u);
  }

  // The installed programs run the installed demo.
  const std::string node = dir / "demo";
  const ProcessResult demo = RunProgram(
      {"/bin/sh", dest + "/usr/share/doc/quarvelt/examples/demo.sh", dest + "/usr/bin"},
      dir.path(), {"TZ=UTC0", "QV_DEMO_DIR=" + node}, 120);
  EXPECT_EQ(demo.exitCode, 0) << demo.out << demo.err;
  EXPECT_NE(demo.out.find("configuration OK"), std::string::npos) << demo.out;
  EXPECT_TRUE(fs::exists(node + "/files/demofiles/DEMO.TXT"));
  EXPECT_TRUE(fs::exists(node + "/unpacked/DEMO.TXT"));  // from the packed link's archive

  const ProcessResult removed = Make("uninstall", dest);
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(FilesBelow(dest).empty());
  EXPECT_FALSE(fs::exists(dest + "/usr/share/doc/quarvelt"));
}

}  // namespace
}  // namespace qv::test
