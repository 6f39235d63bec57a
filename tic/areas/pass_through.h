// Where a file of a pass-through area waits for its downlinks. Every such
// area shares the PassThru directory, and a file waiting there may belong to
// any of them: an arriving file never replaces it, it waits under its own
// name in a directory of its own instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/own_names.h"
#include "core/run_context.h"

namespace qv {

// The full name the file name is stored under: PassThru/name when no file
// of that name (in any letter case) waits there, else PassThru/qv-N/name in
// the first such directory of this program's own that has none (a link or
// another user's directory under such a name is passed over). None when no
// directory could be made for it.
std::optional<std::string> PassThroughTarget(RunContext& run, const std::string& name);

}  // namespace qv
