// Listing ZRP archives: one line per entry with name, size and date, and per
// archive the number of entries and their total size. Archives are only
// read; refused ones get their ".BAD" name as in unpacking.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

// "  %-13s %9ld " and, when the date is known, "%2d.%02d.%02d  %02d:%02d";
// no line feed.
std::string ZorpDirEntryLine(const TicInfo& tic);

// The byte total grouped by points in 12 columns ("       4.096"), then
// " byte(s) in %d file(s)"; no line feed.
std::string ZorpDirTotalLine(int64_t bytes, int files);

// Lists every archive of dir (ending with '/') to out. The exit code: always 0.
int RunZorpDir(Env& env, const std::string& dir, std::FILE* out);

}  // namespace qv
