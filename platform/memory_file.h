// A file held in memory: the bytes of an archive, a control file or a
// message handed in whole, read through the same stream as a file on disk.
// Parsers of outside input take such a stream, so every one of them can be
// driven from bytes alone, without a directory or a run.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace qv {

// A regular file whose contents start as bytes; writes grow or overwrite it.
std::unique_ptr<FileHandle> OpenMemoryFile(std::string bytes);

}  // namespace qv
