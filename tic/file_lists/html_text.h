// Texts from outside (names, descriptions, tags) made safe for an HTML page:
// recoded to UTF-8, stripped of what a page may not hold, and escaped.
#pragma once

#include <string>
#include <string_view>

#include "platform/charset.h"

namespace qv {

// text, in the recoder's character set, as the content of an element or a
// quoted attribute: UTF-8 without control characters (a tab or line end is
// a blank) or noncharacters, with & < > " ' written as character references.
// Settings and the program's own texts go through a recoder from UTF-8.
std::string HtmlText(CharsetRecoder& recoder, std::string_view text);
// The same, appended to out.
void AppendHtmlText(std::string& out, CharsetRecoder& recoder, std::string_view text);

// A name as one segment of a URL path: every byte but letters, digits and
// "-._~" written as %XX, so the link names the file byte for byte.
std::string UrlSegment(std::string_view name);
void AppendUrlSegment(std::string& out, std::string_view name);

}  // namespace qv
