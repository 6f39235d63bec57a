// Names made from the clock (control files, archives, packets) must never be
// used twice and must never wait for the clock to move on. A counter per kind
// of name starts at the larger of the current clock value and the last value
// used plus one; the last value is kept in a small file in the directory the
// names are made in, so it also holds across runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace qv {

// The next value for names of this kind in dir. now is the current value of
// whichever clock the names are made from. The kind names the counter file
// (".qv-<kind>.seq"). Callers still create the named file exclusively where a
// clash would lose data.
uint64_t NextClockName(Env& env, const std::string& dir, const std::string& kind, uint64_t now);

}  // namespace qv
