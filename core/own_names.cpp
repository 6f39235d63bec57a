/*
 * Builds the names of the program's own files and tests whether a name has one of those shapes.
 * The tests go by spelling alone and look at no file, so builders and tests must stay in step: a
 * change to a stem, a length or an extension has to reach both. RenameToBad is the one function
 * here that changes anything on disk, taking its target from BadName.
 */
#include "core/own_names.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Both kinds of stem have this length: "TK" with six characters, and eight hexadecimal digits.
constexpr size_t kStemLength = 8;

bool EndsWithNoCase(std::string_view name, std::string_view end) {
  // The size test comes first, since the subtraction would wrap round for a name shorter than end.
  return name.size() >= end.size() && EqualsNoCase(name.substr(name.size() - end.size()), end);
}

}  // namespace

std::string TicNameStem(uint64_t value) {
  std::string stem = "TK";
  for (int i = 0; i < 6; ++i) {
    // Value 37 gives 1 ('B'), then 1 ('B'), then zeros ('A'): "TKBBAAAA".
    const int digit = static_cast<int>(value % 36);
    stem += static_cast<char>(digit < 26 ? 'A' + digit : '0' + (digit - 26));
    value /= 36;
  }
  return stem;
}

std::string OwnControlFilePattern(std::string_view extension) {
  return "TK??????" + std::string(extension);
}

bool IsOwnControlFileName(std::string_view name, std::string_view extension) {
  return name.size() == kStemLength + extension.size() && EqualsNoCase(name.substr(0, 2), "TK") &&
         EqualsNoCase(name.substr(kStemLength), extension);
}

std::string ArchiveFileName(uint64_t clockValue) {
  // %08llX sets a least width only; the mask keeps larger values at the eight digits
  // IsOwnArchiveName expects.
  return Format("%08llX", static_cast<unsigned long long>(clockValue & 0xFFFFFFFFu)) +
         std::string(kArchiveExtension);
}

bool IsOwnArchiveName(std::string_view name) {
  return name.size() == kStemLength + kArchiveExtension.size() && HasArchiveExtension(name) &&
         std::all_of(name.begin(), name.begin() + kStemLength,
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool HasArchiveExtension(std::string_view name) { return EndsWithNoCase(name, kArchiveExtension); }

std::string PacketFileName(uint64_t clockValue) {
  return Format("%08llX.PKT", static_cast<unsigned long long>(clockValue));
}

std::string BusyFlagBeside(const std::string& flowPath) {
  const std::string name = BaseNameOf(flowPath);
  // A name without a dot is kept whole, because rfind then gives npos.
  return DirectoryOf(flowPath) + name.substr(0, name.rfind('.')) + ".bsy";
}

std::string BadName(const std::string& path) {
  const size_t nameStart = path.find_last_of('/') + 1;  // npos + 1 is 0
  // The cut never moves back into the directory: "in/AB" has nameStart 3 and size 5, so keep is 3
  // and the result "in/BAD".
  const size_t keep = std::max(nameStart, path.size() >= 3 ? path.size() - 3 : 0);
  return path.substr(0, keep) + "BAD";
}

bool RenameToBad(Env& env, const std::string& path) {
  const std::string bad = BadName(path);
  // The look-up finds the name in another letter case; the move itself
  // keeps off a file (or a link) someone puts there meanwhile.
  if (FindNameNoCase(env, DirectoryOf(bad), BaseNameOf(bad))) return false;
  switch (env.RenameNoReplace(path, bad)) {
    case MoveStatus::kMoved:
      return true;
    case MoveStatus::kUnsupported:
      return env.Rename(path, bad);
    case MoveStatus::kExists:
    case MoveStatus::kFailed:
      break;
  }
  return false;
}

std::string KeptRootName(int variant) {
  return std::string(kKeptDirectoryStem) + (variant == 0 ? "" : "." + std::to_string(variant));
}

bool IsKeptRootName(std::string_view name) {
  // Variants 0 to 9 are compared exactly: "bad" and "bad.9" match, "bad.0", "bad.10" and "BAD" do
  // not.
  for (int variant = 0; variant < kKeptRootVariants; ++variant)
    if (name == KeptRootName(variant)) return true;
  return false;
}

bool IsNewVersionName(std::string_view name) {
  return name.ends_with(kNewVersionSuffix);
}

bool IsBookkeepingName(std::string_view name) { return name.starts_with(kBookkeepingPrefix); }

bool IsOwnWorkingName(std::string_view name) {
  return IsNewVersionName(name) || IsBookkeepingName(name);
}

}  // namespace qv
