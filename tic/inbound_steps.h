// A step of the per-file procedure that has more than a few lines of its
// own: the area for an unknown tag. The sending is in send_steps.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/buf_file.h"
#include "core/config.h"
#include "core/run_context.h"
#include "tic/outbound_session.h"
#include "tic/tic_info.h"

namespace qv {

// The area named by tic, created for an unknown tag when NewAreas is set
// (sender linked as send-only, configuration marked changed). None when the
// tag is unknown and no area may be made for it; that is logged and counted.
Area* FindOrCreateArea(RunContext& run, const TicInfo& tic, User& sender);

}  // namespace qv
