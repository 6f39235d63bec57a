// The names of the pass-through files that attaches still refer to: every
// flow-file line, file-attach subject word and open sending record naming a
// file that lies in the PassThru directory contributes the file's name
// (without its directory).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// In the order found; a name may occur several times.
using AttachedNames = std::vector<std::string>;

// Whether some source of names could not be read whole: the list is then
// too short to tell a forgotten file from one still waiting to be sent.
enum class [[nodiscard]] NamesRead { kComplete, kIncomplete };

inline NamesRead Both(NamesRead a, NamesRead b) {
  return a == NamesRead::kComplete && b == NamesRead::kComplete ? NamesRead::kComplete
                                                                : NamesRead::kIncomplete;
}

// Whether dirPart names the directory dir: the same length, letters equal in
// any case, and '/' and '\\' the same character.
bool SameDirectory(std::string_view dirPart, std::string_view dir);

// When text (a path as a flow file or a subject holds it) names a file
// directly in passThru, appends that file's name to names; for one in a
// directory of waiting files there, "qv-N/name".
void NoteAttachedName(std::string_view text, const std::string& passThru, AttachedNames& names);

// Whether name is among names, letter case aside.
bool IsAttached(const AttachedNames& names, std::string_view name);

}  // namespace qv
