#include "e2e/page_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace qv::test {

std::optional<std::string> MissingPageTool(const std::string& program) {
  const std::string path = "/usr/bin/" + program;
  if (::access(path.c_str(), X_OK) == 0) return std::nullopt;
  if (::geteuid() == 0) {
    ADD_FAILURE() << path << " is missing, though `make test` run as root installs it";
    return "missing";
  }
  return path + " is missing (apt-get install -y " + program + "); the page is not checked with it";
}

std::string ValidationReport(const std::string& page) {
  const ProcessResult run = RunProgram({"/usr/bin/tidy", "-q", "-e", page});
  // tidy: 0 valid, 1 warnings, 2 errors; both are written to stderr.
  return run.exitCode == 0 ? std::string() : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

std::string BrowserDom(const std::string& page) {
  TempDir profile;
  std::vector<std::string> argv{"/usr/bin/chromium", "--headless"};
  // Chromium's sandbox refuses to start as root; elsewhere it stays on.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"})
    argv.push_back(flag);
  argv.push_back("--user-data-dir=" + profile.path());
  argv.push_back("--dump-dom");
  argv.push_back("file://" + page);
  const ProcessResult run = RunProgram(argv, profile.path(), {}, 120);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

std::string RowWith(const std::string& dom, const std::string& text) {
  const size_t at = dom.find(text);
  if (at == std::string::npos) return {};
  const size_t start = dom.rfind("<tr>", at);
  const size_t end = dom.find("</tr>", at);
  if (start == std::string::npos || end == std::string::npos) return {};
  return dom.substr(start, end + 5 - start);
}

}  // namespace qv::test
