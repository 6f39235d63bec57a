#include "tic/areas/area_file.h"

#include "platform/file_ops.h"

namespace qv {

namespace {

bool LiesInside(Env& env, const std::string& dir, const std::string& path) {
  const auto realDir = env.RealPath(dir);
  const auto real = env.RealPath(path);
  if (!realDir || !real) return false;
  const std::string prefix = realDir->back() == '/' ? *realDir : *realDir + "/";
  return real->size() > prefix.size() && real->compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool IsPlainAreaFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

AreaFile FindAreaFile(Env& env, const std::string& dir, std::string_view name) {
  if (!IsPlainAreaFileName(name)) return {AreaFileStatus::kBadName, {}};
  AreaFile file{AreaFileStatus::kMissing, ExistingPathNoCase(env, dir, std::string(name))};
  const auto info = env.Stat(file.path);
  if (!info) return file;
  if (!LiesInside(env, dir, file.path))
    file.status = AreaFileStatus::kOutside;
  else if (info->isDirectory)
    file.status = AreaFileStatus::kNotAFile;
  else
    file.status = AreaFileStatus::kFile;
  return file;
}

OpenedAreaFile OpenAreaFile(Env& env, const std::string& dir, std::string_view name) {
  OpenedAreaFile opened{FindAreaFile(env, dir, name), {}};
  if (opened.file.status != AreaFileStatus::kFile) return opened;
  OpenResult result = OpenRetrying(env, opened.file.path, OpenMode::kRead);
  if (result.status == OpenStatus::kSymlink) {
    opened.file.status = AreaFileStatus::kSymlink;
  } else if (!result.ok()) {
    opened.file.status = AreaFileStatus::kCannotOpen;
  } else if (!result.file->IsRegularFile()) {
    opened.file.status = AreaFileStatus::kNotAFile;
  } else {
    opened.data = BufFile(std::move(result.file));
  }
  return opened;
}

std::optional<std::string> SkippedEntryText(std::string_view name, const std::string& tag,
                                            AreaFileStatus status) {
  const char* why = nullptr;
  switch (status) {
    case AreaFileStatus::kBadName: why = "is no file name"; break;
    case AreaFileStatus::kNotAFile: why = "is no plain file"; break;
    case AreaFileStatus::kOutside: why = "leads outside the area"; break;
    case AreaFileStatus::kFile:
    case AreaFileStatus::kSymlink:
    case AreaFileStatus::kMissing:
    case AreaFileStatus::kCannotOpen: return std::nullopt;
  }
  return "Entry '" + std::string(name) + "' of FILES.BBS in area " + tag + " " + why +
         "; skipped";
}

bool LogSkippedEntry(Log& log, std::string_view name, const std::string& tag,
                     AreaFileStatus status) {
  const std::optional<std::string> text = SkippedEntryText(name, tag, status);
  if (text) log.Line(*text);
  return text.has_value();
}

}  // namespace qv
