// Where an import gets a new password for a link that has no TIC password
// Quarvelt could use (Quarvelt takes no control file without one).
#pragma once

#include <functional>
#include <string>

namespace qv {

using PasswordMaker = std::function<std::string()>;

}  // namespace qv
