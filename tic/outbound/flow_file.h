// The mailer's flow files ("*.?LO"): one line per file to send, its path
// after a mark that says what becomes of the file once sent. This module is
// the one place that reads them, parses their lines and formats new ones;
// flow_attach.h appends to them under the node's busy flag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "platform/env.h"

namespace qv {

// The flow files of the node whose files are named base ("00f00064"), every
// flavour; "*" for those of every node of a directory.
std::string FlowFilePattern(std::string_view base = "*");

enum class FlowMark {
  kKeep,      // no mark, or "@": sent and kept
  kDelete,    // "^" or "-": sent and deleted
  kTruncate,  // "#": sent and cut to nothing
  kSent,      // "~": the mailer sent it already
};

struct FlowLine {
  FlowMark mark = FlowMark::kKeep;
  std::string path;
};

// A line as its mark and path: the line end and the blanks and tabs before
// it go, and so does every mark before the path. The first mark counts, but a "~" among them makes the
// line kSent, whatever mark it had before the mailer sent it.
FlowLine ParseFlowLine(std::string_view line);

// The line that attaches path, CR LF ended.
std::string FormatFlowLine(FlowMark mark, std::string_view path);

// Longer than any path a flow file holds: a longer line is no line the
// mailer or this program wrote, and whatever it names cannot be told.
inline constexpr size_t kMaxFlowLine = 8192;

enum class FlowRead {
  kRead,
  kMissing,      // no such file: it names nothing
  kLineTooLong,  // read whole, but a line is longer than kMaxFlowLine
  kHeld,         // another program holds it beyond the retry bound
  kSymlink,      // a symbolic link has its name; it is not followed
  kUnreadable,   // no plain file, or it cannot be opened or read
};

struct FlowFile {
  FlowRead status = FlowRead::kUnreadable;
  std::string text;             // as it is, for kRead and kLineTooLong
  std::vector<FlowLine> lines;  // every line that names a file, for kRead

  // Whether lines holds every file the flow file names.
  bool NamesKnown() const { return status == FlowRead::kRead || status == FlowRead::kMissing; }
};

// Reads the flow file at path whole; a held one is tried again for a few
// seconds.
[[nodiscard]] FlowFile ReadFlowFile(Env& env, const std::string& path);

// Logs why the names of the flow file at path are not known (nothing for a
// flow file read or missing): "  Busy flow file", "  Line too long in flow
// file", "  Can't read flow file", or the refused symbolic link.
void LogUnreadFlowFile(Log& log, FlowRead status, const std::string& path);

}  // namespace qv
