// Reading .TIC control files into a TicInfo. The reader never refuses a file
// it could open: malformed values fall back to what the keyword rules give,
// unknown lines are skipped, and names from the file are checked before any
// of them is joined to a directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/buf_file.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"
#include "tic/control/tic_values.h"

namespace qv {

// Hexadecimal digits from the first character on, up to the first other
// character; no blanks skipped, wrapping modulo 2^32, 0 for none.
uint32_t ParseHex32(std::string_view text);

// The keyword lines of an open control file, from its current position to
// its end. No file outside the stream is looked at.
TicInfo ParseTicLines(BufFile& stream);

// The record the bytes of a control file hold.
TicInfo ParseTicText(std::string text);

// Reads the control file ticFileName. When the file gives no Size or Date
// and its data file lies in the inbound directory, they come from that file.
// None only when the control file cannot be opened or read (a read error is
// logged). file, when given, receives what the file read was (none when that
// cannot be told), whatever its name stands for by now.
std::optional<TicInfo> ReadTicFile(RunContext& run, const std::string& ticFileName,
                                   std::optional<FileInfo>* file = nullptr);
// The same without looking at the inbound: for a caller that takes Size and
// Date from the data file it opens itself.
std::optional<TicInfo> ReadControlFile(RunContext& run, const std::string& ticFileName,
                                       std::optional<FileInfo>* file = nullptr);

}  // namespace qv
