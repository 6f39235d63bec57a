// The program's version, as the system names itself in what it writes and
// as --version prints it.
#pragma once

namespace qv {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 14;
inline constexpr const char* kVersionText = "1.14";

}  // namespace qv
