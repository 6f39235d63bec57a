// A symbolic link under the name of a file in a directory others write into
// (the inbound, the outbound, an area) is never followed: it could make a read
// or an append reach any file this user may touch. The file is refused and
// the log names it, with one text wherever it is met.
#pragma once

#include <string>

#include "core/log.h"
#include "platform/env.h"

namespace qv {

std::string RefusedSymlinkText(const std::string& path);
void LogRefusedSymlink(Log& log, const std::string& path);
// Logs the refusal when status is kSymlink; true then.
bool RefusedSymlink(Log& log, OpenStatus status, const std::string& path);

}  // namespace qv
