// Writing control files: the copy that travels with a forwarded file, and
// the faithful copy of a received record kept for the sysop (".BAD"). Names
// are "TK", six base-36 characters from the UTC clock and the extension (see
// own_names.h); a name is never used twice and never waits for the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/own_names.h"
#include "core/run_context.h"
#include "platform/clock_names.h"
#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

// The text of the "Created" line of every forwarded control file.
inline constexpr const char* kCreatedBanner = "by QUARVELT Ver. 1.14 for Linux";

enum class TicWriteStatus {
  kOk,
  kCreateFailed,  // no file could be created; name holds the name tried
  kWriteFailed,   // the file could not be written whole and was removed
};

// The lines of the received-copy layout (every line ends in CR LF): what the
// record holds, lines of absent texts and unknown values left out, so that
// reading the copy gives the record back.
std::string FormatBadTic(const TicInfo& tic);

// Writes text under a fresh TK name with the given extension (".BAD",
// ".TIC") into dir, which ends with '/'. The full name is left in name. The
// name is never dataPath (in any letter case): the data file written beside
// the control file may still be to come, and would replace it.
// The TK names come from names, which the caller keeps for the whole run.
// With unnamed, the text goes straight in under the name: only for a file
// that nothing names until it is whole (see WriteUnnamedNewFile).
TicWriteStatus WriteTicText(Env& env, ClockNameCounters& names, const std::string& dir,
                            std::string_view extension,
                            const std::string& text, std::string& name,
                            const std::string& dataPath, const FileAccess& access,
                            bool unnamed = false);

// Makes an empty file under a fresh TK name (left in name) as WriteTicText
// names its files, exclusively, and hands it over open for writing: for a
// file that grows while the run works (the records of a batch), which
// nobody else reads meanwhile. kCreateFailed when none could be made.
TicWriteStatus CreateTicFile(Env& env, ClockNameCounters& names, const std::string& dir,
                             std::string_view extension, std::string& name,
                             const FileAccess& access, std::unique_ptr<FileHandle>& file);

// Whether text is the whole of a control file written for forwarding: it
// ends with the line end of its last line, the "Pw" line. A run killed
// while writing one leaves less.
bool IsWholeForwardTic(std::string_view text);

// The control file for forwarding tic in area to user, written into the hold
// directory; shortTic leaves out the Path and Seenby lines. The full name is
// left in name also when writing failed (that is logged, and false).
bool WriteForwardTic(RunContext& run, const TicInfo& tic, const Area& area, const User& user,
                     bool shortTic, std::string& name);

// A copy of tic in the inbound directory with the extension ".BAD", kept
// beside the data file dataPath. Failures are logged, and false.
bool WriteBadTic(RunContext& run, const TicInfo& tic, const std::string& dataPath = {});

}  // namespace qv
