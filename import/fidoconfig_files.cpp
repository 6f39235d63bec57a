/*
 * Reads one whole file through Env into memory, or gives back the reason it could not. The text is
 * set only at the very end, so a file cut short by an error never passes for a read one.
 */
#include "import/fidoconfig_files.h"

#include "platform/file_ops.h"

namespace qv {

FidoFile NodeFidoconfigFiles::Read(const std::string& path) {
  FidoFile file;
  const std::optional<std::string> real = env_.RealPath(path);
  // Without a real path the name itself has to serve, so two such names count as two files.
  file.identity = real ? *real : path;
  OpenResult opened = env_.Open(path, OpenMode::kReadFollowingLinks);
  if (!opened.ok()) {
    file.failure = OpenFailureText(opened.status, opened.error);
    return file;
  }
  // A pipe or a device may never end, or never stop growing.
  if (!opened.file->IsRegularFile()) {
    file.failure = "not a plain file";
    return file;
  }
  if (static_cast<uint64_t>(opened.file->Size()) > kMaxFidoconfigFileBytes) {
    file.failure = "larger than " + std::to_string(kMaxFidoconfigFileBytes) + " bytes";
    return file;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const int64_t n = opened.file->Read(buffer, sizeof buffer);
    if (n < 0) {
      file.failure = "read error";
      return file;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Checked again here, as the file may have grown since its size was asked for.
    if (text.size() > kMaxFidoconfigFileBytes) {
      file.failure = "larger than " + std::to_string(kMaxFidoconfigFileBytes) + " bytes";
      return file;
    }
  }
  file.text = std::move(text);
  return file;
}

std::optional<std::string> NodeFidoconfigFiles::Environment(const std::string& name) {
  return lookup_ ? lookup_(name) : std::nullopt;
}

}  // namespace qv
