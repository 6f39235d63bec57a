// The programs the file list's pages are checked with: HTML Tidy as the
// validator and headless Chromium as the browser (Debian's tidy and
// chromium). `make test` installs them when it runs as root; otherwise a
// test whose program is missing is skipped with a message saying so.
#pragma once

#include <optional>
#include <string>

namespace qv::test {

// Why the program cannot be used here: none when it is installed, a reason
// to skip for when it is not and the run is not as root. As root a missing
// program fails the test instead (the make target installs it).
std::optional<std::string> MissingPageTool(const std::string& program);

// tidy's warnings and errors for the page ("" when it is valid HTML5).
std::string ValidationReport(const std::string& page);

// The page as the browser built it from the file: its document, serialised.
std::string BrowserDom(const std::string& page);

// The <tr> ... </tr> rows of a serialised document that hold text.
std::string RowWith(const std::string& dom, const std::string& text);

}  // namespace qv::test
