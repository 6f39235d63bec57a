// What the two archive tools share: finding the archives of a directory,
// refusing the ones that cannot be read, and reading the entries of the
// others. Messages go to the tool's output, one per line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/buf_file.h"
#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

// Prints one message, kept on one line (control bytes shown as '?'), and its
// line feed.
void ToolMessage(std::FILE* out, const std::string& message);

// Gives an archive a tool keeps its ".BAD" name (see RenameToBad), the
// owner's alone: its control records hold the links' passwords. False when
// it could not be renamed.
bool KeepToolArchiveAsBad(Env& env, const std::string& path);

// An accepted archive, open and positioned after its version word. The
// handler decides what becomes of the file (close, delete, rename).
using ToolArchiveHandler = std::function<void(const std::string& path, BufFile& archive)>;

// Every normal file of dir matching "*.ZR?", in the order the search returns
// them. One that cannot be opened (held files included), has no version word
// or is newer than this program's format gets its ".BAD" name and a message;
// every other one gets the "Processing ZRP archive" line and the handler.
void ForEachToolArchive(Env& env, const std::string& dir, std::FILE* out,
                        const ToolArchiveHandler& handle);

// One entry, the stream at its first data byte; the walk moves past the data
// afterwards, wherever the handler left the stream.
using ToolEntryHandler = std::function<void(TicInfo& tic, uint32_t dataLength)>;

// Reads the entries of an accepted archive up to its end, reporting unknown
// items. An entry that cannot be read whole (cut off, or an item of a length
// no writer produces, or a read error) is not handed on: the walk says so,
// stops there and returns false, so the caller keeps the archive rather than
// lose the entry.
bool WalkToolEntries(BufFile& archive, const std::string& path, std::FILE* out,
                     const ToolEntryHandler& handle);

}  // namespace qv
