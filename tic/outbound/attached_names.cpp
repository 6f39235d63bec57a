#include "tic/outbound/attached_names.h"

#include "platform/wildcard.h"
#include "core/own_names.h"

namespace qv {

namespace {

char Folded(char c) {
  if (c == '\\') return '/';
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

}  // namespace

bool SameDirectory(std::string_view dirPart, std::string_view dir) {
  if (dirPart.size() != dir.size()) return false;
  for (size_t i = 0; i < dir.size(); ++i)
    if (Folded(dirPart[i]) != Folded(dir[i])) return false;
  return true;
}

void NoteAttachedName(std::string_view text, const std::string& passThru, AttachedNames& names) {
  const size_t lastSeparator = text.find_last_of("/\\:");
  if (lastSeparator == std::string_view::npos) return;
  const std::string_view dirPart = text.substr(0, lastSeparator + 1);
  const std::string_view name = text.substr(lastSeparator + 1);
  if (SameDirectory(dirPart, passThru)) {
    names.emplace_back(name);
    return;
  }
  // A file whose name was taken waits one directory further down.
  if (dirPart.size() <= passThru.size() || !SameDirectory(dirPart.substr(0, passThru.size()), passThru))
    return;
  const std::string_view sub = dirPart.substr(passThru.size(), dirPart.size() - passThru.size() - 1);
  if (!sub.starts_with(kWaitingDirectoryStem) || sub.find_first_of("/\\:") != std::string_view::npos)
    return;
  names.push_back(std::string(sub) + "/" + std::string(name));
}

bool IsAttached(const AttachedNames& names, std::string_view name) {
  for (const std::string& attached : names)
    if (EqualsNoCase(attached, name)) return true;
  return false;
}

}  // namespace qv
