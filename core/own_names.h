// The names this program gives the files it makes in directories it shares
// with the mailer, the tosser and the sysop, and how it knows them again:
// only a file under one of these names is ever cleared away as its own.
//
//   TKxxxxxx.TIC   a control file sent on (hold directory)
//   TKxxxxxx.QVS   a sending record (hold directory)
//   TKxxxxxx.BAD   a received control file kept for the sysop (inbound)
//   XXXXXXXX.ZRP   an archive for a packed link (hold directory)
//   XXXXXXXX.PKT   a packet of announcements (packet directory)
//   nnnnffff.bsy   a node's busy flag, beside its flow file
//   *.BAD, bad/    a file kept for the sysop, and the directory of kept pairs
//                  (bad.1/, bad.2/... where something else has that name)
//   qv-N/          a pass-through file waiting under a name already taken
//   *.qv-new       a new version not yet in place; .qv-*: counters
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace qv {

inline constexpr std::string_view kControlFileExtension = ".TIC";
inline constexpr std::string_view kSendRecordExtension = ".QVS";
inline constexpr std::string_view kKeptExtension = ".BAD";
inline constexpr std::string_view kArchiveExtension = ".ZRP";
// The kinds of the clock counters behind the names (see ClockNameCounters).
inline constexpr const char* kControlNameCounter = "tk";
inline constexpr const char* kArchiveNameCounter = "zrp";
inline constexpr const char* kPacketNameCounter = "pkt";

// "TK" and the six base-36 characters of value, least significant first,
// 0..25 as 'A'..'Z' and 26..35 as '0'..'9' (value taken modulo 36^6).
std::string TicNameStem(uint64_t value);
// The pattern of every such name with the extension ("TK??????.TIC").
std::string OwnControlFilePattern(std::string_view extension);
// Whether name is "TK", six characters and the extension, letter case aside.
bool IsOwnControlFileName(std::string_view name,
                          std::string_view extension = kControlFileExtension);

// "XXXXXXXX.ZRP": the low 32 bits of the clock value in hexadecimal.
std::string ArchiveFileName(uint64_t clockValue);
// Whether name is eight hexadecimal digits and ".ZRP", letter case aside.
bool IsOwnArchiveName(std::string_view name);
// Whether name ends in ".ZRP", letter case aside: others' files may too.
bool HasArchiveExtension(std::string_view name);

// "XXXXXXXX.PKT" for the clock value.
std::string PacketFileName(uint64_t clockValue);

inline constexpr const char* kBusyFlagPattern = "*.bsy";
// The busy flag beside a flow file: its name with ".bsy" for its extension.
std::string BusyFlagBeside(const std::string& flowPath);

// The name a file that cannot be handled is kept under for the sysop: the
// last three characters of its name replaced with "BAD" (NEWFILE.TIC becomes
// NEWFILE.BAD, 2B3C4D5E.ZRP becomes 2B3C4D5E.BAD).
std::string BadName(const std::string& path);
// Gives the file its ".BAD" name. Never replaces an existing file: when one
// already has the name (in any letter case) nothing happens and the result
// is false, so the file keeps its name and is looked at again next time.
bool RenameToBad(Env& env, const std::string& path);
// Under the inbound: a directory of its own for each kept pair.
inline constexpr std::string_view kKeptDirectoryStem = "bad";
// Where something else has that name: bad.1 ... bad.9.
inline constexpr int kKeptRootVariants = 10;
// "bad" for variant 0, else "bad.N".
std::string KeptRootName(int variant);
// Whether name is one of those, as this program spells them.
bool IsKeptRootName(std::string_view name);

// The directories of waiting pass-through files whose names were taken:
// qv-1/, qv-2/...
inline constexpr std::string_view kWaitingDirectoryStem = "qv-";

// A new version of a file that has not taken its name yet ("*.qv-new").
bool IsNewVersionName(std::string_view name);
// The counters and partial copies this program keeps beside the files of a
// directory (".qv-*").
bool IsBookkeepingName(std::string_view name);
// Either of the two: names this program works under itself, never given to
// a file from outside (an archive member, a stored file), so that no file of
// a link is ever taken for a leftover of a run, nor one of a run for a link's.
bool IsOwnWorkingName(std::string_view name);

}  // namespace qv
