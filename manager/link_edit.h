// Adding and removing one system's link to one area, shared by the manager
// commands and the netmail robot. Each marks the configuration changed only
// when the area's line in the file really changed (see area_edit.h).
#pragma once

#include <cstdint>

#include "core/run_context.h"

namespace qv {

// The flags of a new link without link letters: the area's default link
// flags when it has them, else the user's, else the node's NewLinkLetters,
// else fallback (the manager commands and the robot start from different
// values).
uint16_t NewLinkFlags(const Config& config, const Area& area, const User& user, uint16_t fallback);

enum class LinkAddResult {
  kAdded,
  kAlreadyActive,  // the user has a link there; it was left as it was
  // The area's line in the configuration would grow past what the reader
  // takes, so the next rewrite would fail as a whole: nothing was added.
  kLineTooLong,
};

// Appends a link to user with flags to the end of area's links unless the
// user has one already.
[[nodiscard]] LinkAddResult AddLink(RunContext& run, Area& area, User& user, uint16_t flags);

enum class LinkFlagsResult { kReplaced, kNotActive, kLineTooLong };

// Gives the user's existing link in area the flags (kReplaced also when they
// were the same already).
[[nodiscard]] LinkFlagsResult ReplaceLinkFlags(RunContext& run, Area& area, const User& user,
                                               uint16_t flags);

enum class LinkRemoveResult { kRemoved, kNotActive };

// Takes the user's link out of area's links; the others keep their order.
[[nodiscard]] LinkRemoveResult RemoveLink(RunContext& run, Area& area, const User& user);

}  // namespace qv
