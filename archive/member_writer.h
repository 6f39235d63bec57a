// Writing one member of a TickPack or TickEcho archive into a directory. The
// member's data are written beside its name and take the name only once
// whole, so nobody (TICK, the sysop) ever finds a member half written under
// its name; a file already there is never replaced. Nothing is flushed: the
// caller flushes the directory's file system before the archive goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace qv {

enum class MemberResult {
  kUnpacked,      // written under its name
  kAlreadyThere,  // a file of that name holds the same bytes already
  kBadName,       // the name is no plain file name (empty, "..", control bytes)
                  // or one this program keeps for its own files (*.qv-new)
  kNameTaken,     // another file has that name (in any letter case)
  kCreateFailed,  // the file could not be created
  kDiskFull,      // not all of the data could be written
  kCutOff,        // the archive ends inside the member's data
  kReadError,     // reading the archive failed
};

// Whether the archive can go on after this member: after kCutOff and
// kReadError its position says nothing any more.
inline bool ArchiveGoesOn(MemberResult result) {
  return result != MemberResult::kCutOff && result != MemberResult::kReadError;
}

struct Member {
  std::string name;     // as the archive gives it
  uint32_t length = 0;  // of its data, which start at the archive's position
};

// Unpacks member from archive (of archiveSize bytes) into dir (ending with
// '/'); target receives the full name written to (empty for kBadName). When
// the archive goes on, its position is after the member's data, whatever
// became of them. Only the member's name is ever created, and only in dir;
// what could not be written whole is removed again.
[[nodiscard]] MemberResult UnpackMember(Env& env, FileHandle& archive, uint64_t archiveSize,
                                        const std::string& dir, const Member& member,
                                        std::string& target);

}  // namespace qv
