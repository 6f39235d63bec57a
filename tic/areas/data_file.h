// Helpers for the data files that travel with control files: the 8.3 form of
// a name, copying a byte range of an open stream into a new file, and the
// CRC-32 of a byte range. The copy and the CRC leave the stream where they
// found it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/buf_file.h"
#include "core/run_context.h"
#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

// The base (before the first '.') cut to 8 characters and, when there is a
// '.', the rest after it cut to 3. Letter case is kept.
std::string ShortFileName(std::string_view name);

// The permission bits of a copy: those of a new file (0666 less the umask),
// or, for a copy of a whole file, no bit the file itself does not have.
enum class CopyBits { kNewFile, kNoWiderThanSource };

enum class CopyStatus {
  kOk,
  kCreateFailed,  // the target could not be created
  kWriteFailed,   // not all bytes reached the target (disk full, short source)
};

// Copies length bytes from the current position of source into a new file
// target; the position of source is restored, also on failure. The target
// appears only when it is complete, so an existing file of that name survives
// a failed copy. The copy and its name are on stable storage when this
// returns kOk; a failure to flush the name leaves the copy in place and
// reports kWriteFailed. A date other than kUnknownDate becomes the target's
// modification time. Nothing is logged.
// Without durable nothing is flushed: the caller flushes the file system
// before it removes the source.
[[nodiscard]] CopyStatus CopyFileBytes(Env& env, BufFile& source, uint32_t length,
                                       const std::string& target, int64_t date,
                                       bool durable = true, CopyBits bits = CopyBits::kNewFile);

// The same, logging "Can't create file '%s'" or "Disk full writing file '%s'";
// the date is applied only when the configuration says NoTouch. The flush is
// left to the end of the run's batch.
[[nodiscard]] CopyStatus CopyFileData(RunContext& run, BufFile& source, uint32_t length,
                                      const std::string& target, int64_t date,
                                      CopyBits bits = CopyBits::kNewFile);

// The same for the data file that arrived with a control file (source open
// at its start, length its whole size), stored without a copy where it can
// be: the file itself takes the further name target, made to read as a file
// the run made (the run's permission bits and group, the date rule above).
// Its name in the inbound stays until the control file goes, so a run killed
// before finds both, as after a copy. Where no such name can be given (a
// file system of its own, a file of someone else's, one with a second name)
// it is copied, never readable by anybody the file itself keeps out. A file
// that stays where it was (one HATCH takes from the sysop) takes the further
// name only where its group and permission bits are a new file's already:
// the sysop's file keeps who may read it, and the area gets a copy.
[[nodiscard]] CopyStatus StoreArrivedFile(RunContext& run, BufFile& source, uint32_t length,
                                          const std::string& target, int64_t date,
                                          Adoption adoption = Adoption::kWhole);

// Standard CRC-32 of the next length bytes of source (fewer when the file
// ends first); the position of source is restored.
uint32_t FileCrc32(BufFile& source, uint32_t length);

}  // namespace qv
