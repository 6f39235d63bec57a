// The area an arriving file goes to, made for an unknown tag where the
// configuration allows it.
#pragma once

#include "core/config.h"
#include "core/run_context.h"
#include "tic/control/tic_info.h"

namespace qv {

// The area named by tic, created for an unknown tag when NewAreas is set
// (sender linked as send-only, configuration marked changed), as long as the
// run has made fewer than MaxNewAreas. None when the tag is unknown and no
// area may be made for it; that is logged and counted.
Area* FindOrCreateArea(RunContext& run, const TicInfo& tic, User& sender);

}  // namespace qv
