#include "tools/unzorp.h"

#include "archive/zrp_format.h"
#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "tic/areas/data_file.h"
#include "tic/control/tic_writer.h"
#include "tools/archive_walk.h"

namespace qv {
namespace {

class Unpacker {
 public:
  Unpacker(Env& env, const std::string& dir, std::FILE* out) : env_(env), dir_(dir), out_(out) {}

  void Archive(const std::string& path, BufFile& archive) {
    bool keep = false;
    const bool whole = WalkToolEntries(archive, path, out_, [&](TicInfo& tic, uint32_t length) {
      if (!Entry(path, tic, archive, length)) keep = true;
    });
    archive.Close();
    if (whole && !keep) {
      // An archive that stays loses nothing: unpacked again, it finds its
      // files there and extracts none of them.
      (void)env_.Remove(path);
    } else if (KeepToolArchiveAsBad(env_, path)) {
      Say("Archive '%s' kept as '%s'", path, BadName(path));
    } else {
      Say("Archive '%s' kept", path);
    }
  }

 private:
  // False when the entry could not be unpacked whole: the archive is then
  // the only complete copy of it (a full disk, a name that cannot be
  // created) and must not be deleted.
  bool Entry(const std::string& path, const TicInfo& tic, BufFile& archive, uint32_t length) {
    std::string name;
    // An entry named like the archive itself would be replaced and then
    // deleted with it; one named like a copy on its way would be taken for
    // a leftover and removed when its file's entry comes.
    if (!tic.file || !SafeBaseName(*tic.file, name) || dir_ + name == path ||
        IsOwnWorkingName(name)) {
      Say("Entry without a usable file name in archive '%s' not extracted", path);
      return false;
    }
    // A file of that name in any letter case (a data or control file waiting
    // for TICK, an entry of the same name unpacked before) is never replaced
    // nor joined by a second one: TICK takes the names of control files
    // without regard to case, so the entry stays in the archive, and no
    // control file names the other file.
    const auto taken = FindNameNoCase(env_, dir_, name);
    if (taken && FileExists(env_, dir_ + *taken)) {
      Say("File '%s' is there already; entry in archive '%s' not extracted", dir_ + *taken, path);
      return false;
    }
    const bool control = ControlFile(tic, dir_ + name);
    // The data are extracted even without their control file.
    const bool data = Data(archive, length, dir_ + name, tic.date);
    return control && data;
  }

  bool ControlFile(const TicInfo& tic, const std::string& dataPath) {
    std::string name;
    switch (WriteTicText(env_, names_, dir_, kControlFileExtension, FormatBadTic(tic), name,
                         dataPath, FileAccess{true, {}})) {
      case TicWriteStatus::kOk: return true;
      case TicWriteStatus::kCreateFailed: Say("Can't create file %s", name); break;
      case TicWriteStatus::kWriteFailed: Say("Disk full writing file '%s'", name); break;
    }
    return false;
  }

  bool Data(BufFile& archive, uint32_t length, const std::string& target, int64_t date) {
    switch (CopyFileBytes(env_, archive, length, target, date)) {
      case CopyStatus::kOk: return true;
      case CopyStatus::kCreateFailed: Say("Can't create file %s", target); break;
      case CopyStatus::kWriteFailed: Say("Disk full writing file '%s'", target); break;
    }
    return false;
  }

  template <typename... Names>
  void Say(const char* format, const Names&... names) {
    ToolMessage(out_, Format(format, names.c_str()...));
  }

  Env& env_;
  ClockNameCounters names_{env_};
  const std::string& dir_;
  std::FILE* out_;
};

}  // namespace

int RunUnZorp(Env& env, const std::string& dir, std::FILE* out) {
  Unpacker unpacker(env, dir, out);
  ForEachToolArchive(env, dir, out, [&](const std::string& path, BufFile& archive) {
    unpacker.Archive(path, archive);
  });
  return 0;
}

}  // namespace qv
