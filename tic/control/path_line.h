// The Path line this system adds to the control file of every file it
// forwards: its address, the UTC seconds since 1970 and the same instant as
// UTC date text, "2:240/100 734000400 Mon Apr  5  9:00:00 1993 GMT".
#pragma once

#include <cstdint>
#include <string>

#include "core/node_address.h"

namespace qv {

std::string PathLineFor(const NodeAddress& aka, int64_t utcSeconds);

}  // namespace qv
