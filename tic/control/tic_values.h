// How a value from outside (a control file line, a ZRP archive item) becomes
// a value of a record, and how a record's value becomes a control file line,
// so that every line written reads back as the same keyword and value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The longest line the control-file reader takes in one piece; the rest of
// a longer line is read as a line of its own.
inline constexpr size_t kMaxTicLine = 1023;

// A text value as the reader gives it: on one line (CR and LF become
// blanks), without the blanks at its start, which a control file line
// cannot carry (the reader skips the blanks after its keyword).
std::string TicTextValue(std::string_view raw);

// A file name from outside: its last part, when that part may be joined to
// a directory and written into a control file; none otherwise.
std::optional<std::string> TicNameValue(std::string_view raw);

// "keyword value" for a control file, without the line end. A value too
// long for one line is cut at a character boundary: never continued on a
// line of its own, where the reader would take it for another keyword.
std::string TicLine(std::string_view keyword, std::string_view value);

}  // namespace qv
