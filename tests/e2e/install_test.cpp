// "make install" as packaging runs it (DESTDIR and PREFIX), from this source
// tree: a build of its own without the tests, every file where it belongs,
// the programs stripped, the example configuration in the system directory
// unless one is there, the installed programs run the demo node, the
// manuals render without a warning, and "make uninstall" takes it all away
// again but for a configuration the sysop changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// make in the source tree, as packaging runs it. The install builds in a
// directory of its own below the test's.
ProcessResult Make(const std::vector<std::string>& arguments) {
  // A make started from make would otherwise join its parent's job server.
  std::vector<std::string> argv{"/usr/bin/env", "-u", "MAKEFLAGS", "-u", "MAKELEVEL", "-u",
                                "MFLAGS", "make", "-s", "-C", QV_SOURCE_DIR, "JOBS=4"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, "", {}, 240);
}

uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(entry.path().string().substr(root.size()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Install, EveryFileInPlaceTheDemoRunsAndUninstallRemovesThem) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "the install builds its own programs, without the sanitizers";
#endif
  TempDir dir;
  const std::string dest = dir / "stage";
  const std::string build = "BUILD_INSTALL=" + dir / "build";
  const std::vector<std::string> staged{build, "DESTDIR=" + dest, "PREFIX=/usr"};
  std::vector<std::string> install{"install"};
  install.insert(install.end(), staged.begin(), staged.end());
  const ProcessResult installed = Make(install);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // Built without the tests, so GoogleTest plays no part.
  EXPECT_NE(ReadFile(dir / "build/CMakeCache.txt").find("QV_TESTS:BOOL=OFF"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "build/quarvelt_tests"));

  const struct {
    const char* path;
    uint32_t mode;
  } expected[] = {
      {"/etc/quarvelt/QUARVELT.CFG", 0600},
      {"/usr/bin/quarvelt", 0755},
      {"/usr/bin/unzorp", 0755},
      {"/usr/bin/zorpdir", 0755},
      {"/usr/share/doc/quarvelt/README.md", 0644},
      {"/usr/share/doc/quarvelt/examples/QUARVELT.CFG", 0644},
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
  // Stripped: no debug information (with it the program is tens of MiB).
  for (const char* program : {"quarvelt", "unzorp", "zorpdir"}) {
    EXPECT_GT(SizeOf(dest + "/usr/bin/" + program), 0) << program;
    EXPECT_LT(SizeOf(dest + "/usr/bin/" + program), 2 << 20) << program;
  }
  // The programs know where the configuration of this prefix lies, and the
  // example there reads (its directories are the sysop's to make).
  const ProcessResult help = RunProgram({dest + "/usr/bin/quarvelt", "--help"});
  EXPECT_NE(help.out.find("/etc/quarvelt/QUARVELT.CFG."), std::string::npos) << help.out;
  const ProcessResult example =
      RunProgram({dest + "/usr/bin/quarvelt", "-C" + dest + "/etc/quarvelt/QUARVELT.CFG", "--check"});
  EXPECT_EQ(example.out.find("Syntax error"), std::string::npos) << example.out;
  EXPECT_EQ(example.out.find("Can't read"), std::string::npos) << example.out;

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

  // A configuration the sysop changed is theirs: a new install and the
  // uninstall leave it; once it is the example again, the uninstall takes it.
  const std::string config = dest + "/etc/quarvelt/QUARVELT.CFG";
  const std::string example_text = ReadFile(config);
  WriteFile(config, "Address 2:240/1\n");
  const ProcessResult again = Make(install);
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(ReadFile(config), "Address 2:240/1\n");
  std::vector<std::string> uninstall{"uninstall"};
  uninstall.insert(uninstall.end(), staged.begin(), staged.end());
  ASSERT_EQ(Make(uninstall).exitCode, 0);
  EXPECT_EQ(FilesBelow(dest), std::vector<std::string>{"/etc/quarvelt/QUARVELT.CFG"});
  WriteFile(config, example_text);
  const ProcessResult removed = Make(uninstall);
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(FilesBelow(dest).empty());
  EXPECT_FALSE(fs::exists(dest + "/usr/share/doc/quarvelt"));
  EXPECT_FALSE(fs::exists(dest + "/etc/quarvelt"));
}

// Installed under another prefix, without DESTDIR, the program finds the
// configuration in PREFIX/etc/quarvelt when -C names none.
TEST(Install, ProgramWithoutDashCReadsTheConfigurationOfItsPrefix) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "the install builds its own programs, without the sanitizers";
#endif
  TempDir dir;
  const std::string prefix = dir / "opt";
  const ProcessResult installed =
      Make({"install", "BUILD_INSTALL=" + dir / "build", "PREFIX=" + prefix});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const ProcessResult check =
      RunProgram({prefix + "/bin/quarvelt", "--check"}, dir.path(), {"QUARVELT_CONFIG="});
  EXPECT_EQ(check.out.rfind("Checking " + prefix + "/etc/quarvelt/QUARVELT.CFG\n", 0), 0u)
      << check.out;
}

}  // namespace
}  // namespace qv::test
