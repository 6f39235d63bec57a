// The registration listing of an area or a group: one entry for every
// system that receives it from this node, with its nodelist data and the
// address that feeds it, and one entry for this node naming the systems it
// feeds.
#pragma once

#include <string>
#include <string_view>

#include "core/run_context.h"

namespace qv {

// The text of the listing for the group or area named (a group name first),
// label heading every entry; empty for a name that is neither. Systems
// without a nodelist entry get none. Marks the users it handled listed.
std::string FormatRegisterListing(RunContext& run, std::string_view name, std::string_view label);

}  // namespace qv
