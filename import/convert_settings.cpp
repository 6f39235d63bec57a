// The node's own settings: its address, sysop and directories.
#include <algorithm>

#include "core/config_values.h"
#include "core/text.h"
#include "import/convert_state.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// Lines the library reads but the import has no use for; the note says why.
void NotUsed(ConvertState& state, const std::optional<FidoSetting>& setting,
             const std::string& keyword, const std::string& why) {
  // A setting that was never given leaves no note, so callers can pass the optional without
  // testing it first.
  if (setting) state.notes.NotImported(setting->place, keyword, why);
}

// The first address becomes the node's own and the later ones are only checked for use.
// ConvertLinks compares each link's ourAka with the config.address set here, so the settings have
// to be converted before the links.
void ConvertAddresses(ConvertState& state) {
  const auto& addresses = state.node.addresses;
  if (addresses.empty()) {
    state.notes.Error(state.setup, "no Address: the node needs one");
    return;
  }
  // Without a zone config.address stays unset, and the akas after it are not looked at either.
  if (addresses.front().address.zone == 0) {
    state.notes.Error(addresses.front().place, "Address: the node's address needs a zone");
    return;
  }
  state.config.address = addresses.front().address;
  // Starts at 1 because the first address has just been taken. With addresses 2:5020/1 and 1:2/3,
  // the second gets a note unless some file area has 1:2/3 as its useAka.
  for (size_t i = 1; i < addresses.size(); ++i) {
    const NodeAddress& aka = addresses[i].address;
    const bool used = std::any_of(state.node.fileAreas.begin(), state.node.fileAreas.end(),
                                  [&](const FidoFileArea& area) { return area.useAka == aka; });
    if (!used)
      state.notes.NotImported(addresses[i].place, "Address",
                              "an aka of the node; Quarvelt keeps one Address and uses an aka only "
                              "for the areas that send from it (-a), and no file area does");
  }
}

// ProtInbound wins over Inbound whenever it is given, even if Directory refuses its value: that
// leaves an error and no fallback to Inbound.
void ConvertInbound(ConvertState& state) {
  const auto& secure = state.node.protInbound;
  const auto& plain = state.node.inbound;
  if (secure) {
    if (const auto dir = state.Directory(*secure, "ProtInbound")) state.config.inbound = *dir;
    NotUsed(state, plain, "Inbound",
            "the inbound of sessions without a password; Quarvelt takes files in from "
            "ProtInbound; not imported");
  } else if (plain) {
    if (const auto dir = state.Directory(*plain, "Inbound")) state.config.inbound = *dir;
    state.notes.Changed(plain->place, "Inbound",
                        "no ProtInbound: this inbound is Quarvelt's Inbound");
  } else {
    state.notes.Error(state.setup, "neither ProtInbound nor Inbound: the node needs an inbound");
  }
}

void ConvertOutbound(ConvertState& state) {
  const auto& outbound = state.node.outbound;
  // A missing outbound is a change to report and no error; mailerBase and outboundName then keep
  // the values they had.
  if (!outbound) {
    state.notes.Changed(state.setup, "Outbound",
                        "none given: Quarvelt sends files by file-attach netmail");
    return;
  }
  const auto dir = state.Directory(*outbound, "Outbound");
  // Directory has already noted the error, so nothing more is reported here.
  if (!dir) return;
  const auto split = SplitMailerBase(*dir);
  if (!split) {
    state.notes.Error(outbound->place,
                      "Outbound: the outbound's own name may be at most " +
                          std::to_string(kMaxOutboundNameLength) + " characters long in Quarvelt");
    return;
  }
  // Both halves come from one split and are set together, so the config never holds one without
  // the other.
  state.config.mailerBase = split->mailerBase;
  state.config.outboundName = split->outboundName;
}

void ConvertHoldDir(ConvertState& state) {
  // A TicOutbound that Directory refuses ends in its error; a directory is made up only where the
  // setup names none.
  if (const auto& tics = state.node.ticOutbound) {
    if (const auto dir = state.Directory(*tics, "TicOutbound")) state.config.holdDir = *dir;
    return;
  }
  state.config.holdDir = MadeUpDirectory(state, "hold", "HoldDir",
                                         "no TicOutbound: the control files to send wait in");
}

// Quarvelt's netmail is a directory of *.msg files: the first netmail area
// that is one.
void ConvertNetmail(ConvertState& state) {
  bool taken = false;
  for (const FidoNetmailArea& area : state.node.netmailAreas) {
    // The test of taken comes first, so every area after the chosen one is reported as surplus,
    // whatever its format.
    if (taken || !area.msgDirectory) {
      state.notes.NotImported(area.place, "NetmailArea " + area.name,
                              taken ? "Quarvelt uses one netmail area; not imported"
                                    : "not a directory of *.msg files (-b msg), which Quarvelt's "
                                      "netmail must be; not imported");
      continue;
    }
    if (const auto dir = state.Directory(FidoSetting{area.path, area.place}, "NetmailArea"))
      state.config.netmail = WithTrailingSlash(*dir);
    // Set even when Directory refused the path: the area was chosen and its error noted, so no
    // later area and no made-up directory takes its place.
    taken = true;
  }
  if (taken) return;
  state.config.netmail = MadeUpDirectory(state, "netmail", "Netmail",
                                         "no netmail area of *.msg files: Quarvelt's netmail is");
}

void ConvertPassThru(ConvertState& state) {
  const auto& dir = state.node.passFileAreaDir;
  // The value "passthrough/", in any letter case, names no real directory and is treated as if the
  // setting were absent.
  if (dir && !EqualsNoCase(dir->value, "passthrough/")) {
    if (const auto value = state.Directory(*dir, "PassFileAreaDir")) state.config.passThru = *value;
    return;
  }
  // A directory is made up only if at least one area is pass-through; otherwise passThru is left
  // alone without a note.
  const bool needed = std::any_of(state.node.fileAreas.begin(), state.node.fileAreas.end(),
                                  [](const FidoFileArea& area) { return area.passThrough; });
  if (!needed) return;
  state.config.passThru =
      MadeUpDirectory(state, "passthru", "PassThru",
                      "no PassFileAreaDir: the files of pass-through areas wait in");
}

void ConvertLog(ConvertState& state) {
  const auto& dir = state.node.logFileDir;
  if (!dir) return;
  const auto value = state.Directory(*dir, "LogFileDir");
  if (!value) return;
  // Directory returns its value with a trailing slash, so the name can simply be appended:
  // "/var/log/" gives "/var/log/quarvelt.log".
  state.config.logFile = *value + "quarvelt.log";
  // Directory checked the length without the file name, which adds 12 characters, so a directory
  // that passed there can still be too long here. The log file is then dropped with a note, not an
  // error.
  if (state.config.logFile.size() > kMaxTextLength) {
    state.config.logFile.clear();
    state.notes.NotImported(dir->place, "LogFileDir",
                            "too long for a LogFile of Quarvelt; not imported");
    return;
  }
  state.notes.Changed(dir->place, "LogFileDir", "Quarvelt logs to " + state.config.logFile);
}

}  // namespace

// Callers get either a usable value or nothing with the error already noted, so they need only
// skip the setting.
std::optional<std::string> ConvertState::Directory(const FidoSetting& setting,
                                                   const std::string& keyword) {
  // The slash is added before the checks, so it counts towards the length limit.
  const std::string dir = WithTrailingSlash(setting.value);
  if (!IsConfigWord(dir)) {
    notes.Error(setting.place, keyword + ": a directory with a blank in it, which a setting of "
                                         "Quarvelt cannot hold");
    return std::nullopt;
  }
  if (dir.size() > kMaxTextLength) {
    notes.Error(setting.place, keyword + ": longer than the " + std::to_string(kMaxTextLength) +
                                   " characters a directory setting of Quarvelt holds");
    return std::nullopt;
  }
  return dir;
}

// Builds the path from the parent of the first directory given, in the order outbound,
// ProtInbound, Inbound. It creates nothing on disk: the note asks the reader to make the
// directory.
std::string MadeUpDirectory(ConvertState& state, const std::string& name,
                            const std::string& keyword, const std::string& what) {
  const std::optional<FidoSetting>& beside =
      state.node.outbound ? state.node.outbound
                          : state.node.protInbound ? state.node.protInbound : state.node.inbound;
  // The trailing slash has to go first, or rfind would find it and the new directory would land
  // inside the outbound instead of beside it.
  const std::string parent = beside ? WithoutTrailingSlash(beside->value) : std::string();
  const size_t slash = parent.rfind('/');
  // For name "hold", an outbound "/fido/out/" becomes "/fido/out", is cut to "/fido/" and gives
  // "/fido/hold/". With no directory given at all, the result is "/hold/".
  const std::string dir =
      (slash == std::string::npos ? std::string("/") : parent.substr(0, slash + 1)) + name + "/";
  state.notes.Changed(state.setup, keyword, what + " " + dir + "; make that directory");
  return dir;
}

// Each part reads the node's settings, not what another part wrote to the config, so an error in
// one does not keep the rest from running and one pass can report several problems.
void ConvertSettings(ConvertState& state) {
  ConvertAddresses(state);
  if (const auto& sysop = state.node.sysop) {
    if (sysop->value.size() <= kMaxTextLength)
      state.config.sysop = sysop->value;
    else
      state.notes.NotImported(sysop->place, "Sysop", "longer than a Sysop of Quarvelt; not imported");
  }
  ConvertInbound(state);
  ConvertOutbound(state);
  ConvertHoldDir(state);
  ConvertNetmail(state);
  ConvertPassThru(state);
  ConvertLog(state);
}

}  // namespace qv
