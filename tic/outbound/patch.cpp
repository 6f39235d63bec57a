#include "tic/outbound/patch.h"

#include <optional>
#include <string>

#include "core/own_names.h"
#include "core/text.h"
#include "platform/file_ops.h"
#include "platform/wildcard.h"
#include "tic/control/tic_reader.h"
#include "tic/outbound/forward.h"

namespace qv {

namespace {

// Only a link that receives the area gets its files: a password alone could
// be any user's.
const User* ReceiverOf(const Config& config, const Area& area, const TicInfo& tic) {
  if (!tic.pw) return nullptr;
  for (const auto& user : config.users) {
    if (!EqualsNoCase(user->password, *tic.pw) || user->address.zone != tic.from.zone) continue;
    const Link* link = area.FindLink(*user);
    if (link && (link->flags & kLinkReceives) && !user->inactive()) return user.get();
  }
  return nullptr;
}

// The data file as it lies in the area (or PassThru); none when the control
// file names no plain file name or the file is not there any more: a control
// file sent without its file would only be refused by the receiver.
std::optional<std::string> DataFileOf(RunContext& run, const Area& area, const TicInfo& tic) {
  const std::string& dir = area.path ? *area.path : run.config.passThru;
  std::string name;
  if (dir.empty() || !tic.file || !SafeBaseName(*tic.file, name)) return std::nullopt;
  const std::string path = ExistingPathNoCase(run.env, dir, name);
  if (!FileExists(run.env, path)) {
    run.log.Message("  File '%s' is not there; not sent again", path.c_str());
    return std::nullopt;
  }
  return path;
}

void PatchControlFile(RunContext& run, OutboundSession& out, const std::string& ticPath) {
  std::optional<FileInfo> file;
  const std::optional<TicInfo> tic = ReadTicFile(run, ticPath, &file);
  if (!tic) return;
  // Others may write into the hold directory too: only a control file as
  // this program writes them is sent again.
  if (!IsOwnSecretFile(file, run.secretAccess)) {
    run.log.Message("Control file %s is no file of this program's; not sent again",
                    ticPath.c_str());
    return;
  }
  const Area* area = tic->area ? run.config.FindArea(*tic->area) : nullptr;
  const User* user = area ? ReceiverOf(run.config, *area, *tic) : nullptr;
  if (!user || !area) return;
  const std::optional<std::string> data = DataFileOf(run, *area, *tic);
  if (!data) return;
  run.log.Message("Patch sent file '%s' from area '%s' to user '%s'", OnOneLine(*tic->file).c_str(),
                  OnOneLine(*tic->area).c_str(), FormatAddress(user->address).c_str());
  AttachAgainWithTic(run, out, area->aka, *user, *data, ticPath);
}

}  // namespace

void PatchScan(RunContext& run, OutboundSession& out) {
  const std::string& hold = run.config.holdDir;
  for (const DirEntry& entry :
       run.env.Search(hold, "*" + std::string(kControlFileExtension), SearchKind::kFilesOnly))
    PatchControlFile(run, out, hold + entry.name);
}

}  // namespace qv
