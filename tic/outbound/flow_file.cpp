#include "tic/outbound/flow_file.h"

#include "core/refused_symlink.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

// The marks of the BinkleyTerm-style outbound: '^' and '-' delete the file
// once sent, '#' cuts it to nothing, '@' sends it as a line without a mark
// does, '~' says it was sent.
bool IsMark(char c) { return c == '^' || c == '-' || c == '#' || c == '@' || c == '~'; }

FlowMark MarkOf(char c) {
  if (c == '^' || c == '-') return FlowMark::kDelete;
  if (c == '#') return FlowMark::kTruncate;
  if (c == '@') return FlowMark::kKeep;
  return FlowMark::kSent;
}

// A pipe in the place of a flow file would read as its writer pleased, or
// never end.
FlowFile ReadText(Env& env, const std::string& path) {
  OpenResult opened = OpenRetrying(env, path, OpenMode::kRead);
  switch (opened.status) {
    case OpenStatus::kOk:
      break;
    case OpenStatus::kMissing:
      return {FlowRead::kMissing, {}, {}};
    case OpenStatus::kHeld:
      return {FlowRead::kHeld, {}, {}};
    case OpenStatus::kSymlink:
      return {FlowRead::kSymlink, {}, {}};
    default:
      return {FlowRead::kUnreadable, {}, {}};
  }
  if (!opened.file->IsRegularFile()) return {FlowRead::kUnreadable, {}, {}};
  FlowFile flow{FlowRead::kRead, {}, {}};
  char chunk[4096];
  for (int64_t got; (got = opened.file->Read(chunk, sizeof chunk)) != 0;) {
    if (got < 0) return {FlowRead::kUnreadable, {}, {}};
    flow.text.append(chunk, static_cast<size_t>(got));
  }
  return flow;
}

}  // namespace

std::string FlowFilePattern(std::string_view base) { return std::string(base) + ".?LO"; }

FlowLine ParseFlowLine(std::string_view line) {
  // Blanks and tabs at the end are none of the name (mailers write none).
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                           line.back() == '\t'))
    line.remove_suffix(1);
  FlowLine parsed;
  for (bool first = true; !line.empty() && IsMark(line.front()); line.remove_prefix(1)) {
    const FlowMark mark = MarkOf(line.front());
    if (first || mark == FlowMark::kSent) parsed.mark = mark;
    first = false;
  }
  parsed.path = line;
  return parsed;
}

std::string FormatFlowLine(FlowMark mark, std::string_view path) {
  std::string line;
  if (mark == FlowMark::kDelete) line += '^';
  if (mark == FlowMark::kTruncate) line += '#';
  if (mark == FlowMark::kSent) line += '~';
  line.append(path);
  return line + "\r\n";
}

FlowFile ReadFlowFile(Env& env, const std::string& path) {
  FlowFile flow = ReadText(env, path);
  const std::string_view text = flow.text;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kMaxFlowLine) {
      flow.status = FlowRead::kLineTooLong;
      flow.lines.clear();
      return flow;
    }
    FlowLine line = ParseFlowLine(text.substr(start, end - start));
    if (!line.path.empty()) flow.lines.push_back(std::move(line));
    start = end + 1;
  }
  return flow;
}

void LogUnreadFlowFile(Log& log, FlowRead status, const std::string& path) {
  switch (status) {
    case FlowRead::kRead:
    case FlowRead::kMissing:
      return;
    case FlowRead::kHeld:
      log.Message("  Busy flow file %s", path.c_str());
      return;
    case FlowRead::kLineTooLong:
      log.Message("  Line too long in flow file %s", path.c_str());
      return;
    case FlowRead::kSymlink:
      LogRefusedSymlink(log, path);
      return;
    case FlowRead::kUnreadable:
      log.Message("  Can't read flow file %s", path.c_str());
      return;
  }
}

}  // namespace qv
