// The wildcard patterns of fidoconfig: '*' any run of characters, '?' one
// character, '#' one digit, "[...]" one of a set ("[!...]" one not in it,
// "a-z" a range), '\' before a character takes it as it is. Used by the
// =~ and !~ tests of if lines, by link masks and by ReadOnly and WriteOnly.
#pragma once

#include <string_view>

namespace qv {

// Whether the whole of text matches pattern. ignoreCase compares letters
// without regard to case (sets and escaped characters always with it).
bool FidoPatternMatch(std::string_view text, std::string_view pattern, bool ignoreCase);

}  // namespace qv
