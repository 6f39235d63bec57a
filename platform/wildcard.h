// Wildcard matching with the rules of the 8.3 world: '*' any run of
// characters, '?' exactly one, letter case ignored, and a name without a dot
// counts as having an empty extension ("*.*" matches "README").
#pragma once

#include <string>
#include <string_view>

namespace qv {

bool WildcardMatch(std::string_view pattern, std::string_view name);

// ASCII-only case-insensitive comparison, as used for every name and keyword.
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
// The text with its ASCII letters in lower case: names that EqualsNoCase
// finds equal fold to the same text, so they can be looked up by it.
std::string FoldedCase(std::string_view text);
// The letter, or the text, with ASCII lower case letters made upper case.
char UpperCaseLetter(char c);
std::string UpperCase(std::string_view text);

}  // namespace qv
