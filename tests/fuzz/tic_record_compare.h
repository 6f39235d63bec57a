// Comparing control-file records for the control-file and ZRP targets.
#pragma once

#include <string>
#include <string_view>

#include "tic/control/tic_info.h"
#include "tic/control/tic_values.h"

namespace qv::fuzz {

// Whether every line of a written control file fits the reader's line.
bool LinesFit(std::string_view text);

// Whether b holds what a control file written from a gives back: the same
// values, texts (when cut is true) possibly cut short but never longer.
bool SameRecord(const TicInfo& a, const TicInfo& b, bool cut = false);

}  // namespace qv::fuzz
