// Value rules of the configuration file shared by the reader's keywords.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A signed decimal conversion: optional sign, digits, anything else ends it,
// no digits give 0. Kept within 32 bits however many digits there are; the
// caller cuts it to the width of its field.
int32_t ParseConfigNumber(std::string_view text);

// A number a setting gives on its own: an optional sign and digits, nothing
// else. None for any other text ("lots", "12x"), which is a syntax error
// rather than a silent 0. Kept within 32 bits as ParseConfigNumber.
std::optional<int32_t> ParseWholeConfigNumber(std::string_view text);

// "Infinite" (any case) is all bits set; otherwise leading digits (0 without
// any, all bits set when they overflow) times 1024 for a "kb" rest and
// 1048576 for "mb" (any case); any other rest leaves bytes.
uint32_t ParseArchiveSize(std::string_view text);

// The one-value MailerBase: parent directory (with its separator) and the
// outbound's name. None when the value names no directory or the name is
// empty or longer than the outbound name limit.
struct MailerBaseSplit {
  std::string mailerBase;
  std::string outboundName;
};
std::optional<MailerBaseSplit> SplitMailerBase(std::string_view value);

}  // namespace qv
