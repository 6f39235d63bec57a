#include "tic/announce/announce_templates.h"

#include <algorithm>

#include "platform/file_ops.h"

namespace qv {

namespace {

// Reading stops here even when the template is not full yet: a file of
// nothing but zero bytes or carriage returns gives no characters at all.
constexpr int64_t kMaxTemplateFileRead = 1 << 20;

// Appends bytes to templ, line ends made single LFs; pendingCrs counts the
// CRs not yet known to stand before an LF.
void AddTemplateBytes(std::string& templ, size_t& pendingCrs, const char* bytes, size_t count) {
  for (size_t i = 0; i < count && templ.size() < kMaxTemplateLength; ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      ++pendingCrs;
      continue;
    }
    if (c != '\n') {
      const size_t room = kMaxTemplateLength - templ.size();
      templ.append(std::min(pendingCrs, room), '\r');
    }
    pendingCrs = 0;
    if (c != '\0' && templ.size() < kMaxTemplateLength) templ += c;
  }
}

}  // namespace

std::string LoadTemplateFile(Env& env, const std::string& path, const std::string& fallback) {
  if (path.empty()) return fallback;
  OpenResult opened = OpenRetrying(env, path, OpenMode::kReadFollowingLinks);
  if (!opened.ok() || !opened.file->IsRegularFile()) return fallback;
  std::string templ;
  size_t pendingCrs = 0;
  char buffer[4096];
  for (int64_t total = 0; templ.size() < kMaxTemplateLength && total < kMaxTemplateFileRead;) {
    const int64_t got = opened.file->Read(buffer, sizeof buffer);
    if (got < 0) return fallback;  // half a template would be worse than none
    if (got == 0) break;
    total += got;
    AddTemplateBytes(templ, pendingCrs, buffer, static_cast<size_t>(got));
  }
  // CRs at the very end stand before no line feed: they are kept.
  templ.append(std::min(pendingCrs, kMaxTemplateLength - templ.size()), '\r');
  return templ;
}

AnnounceTemplates LoadAnnounceTemplates(Env& env, const Config& config) {
  AnnounceTemplates templates;
  templates.header = LoadTemplateFile(env, config.annHeader, kDefaultAnnHeader);
  templates.text = LoadTemplateFile(env, config.annText, kDefaultAnnText);
  templates.footer = LoadTemplateFile(env, config.annFooter, kDefaultAnnFooter);
  return templates;
}

}  // namespace qv
