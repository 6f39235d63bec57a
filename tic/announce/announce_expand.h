// The template language of announcements: plain characters are copied (a
// line feed becomes the CR that ends message lines), and "%" starts a code,
// with an optional width, for a value of the record the template is expanded
// with or for the current date and time.
//
//   %G  group name          %A  address           %FA %FN %FS %FO %FD  file
//   %DY %Dy %DN %Dn %DM %DD %DE, %D.   date       %TH %Th %TM %TA %Ta %TE %Te, %T.  time
//
// A code whose value the record does not have (the file's codes in the
// header, the address in the footer, a group that does not exist) writes
// nothing, not even the padding of its width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/node_address.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "tic/control/tic_info.h"

namespace qv {

// What the codes of one template may draw on; each part may be absent.
struct TemplateRecord {
  const NodeAddress* address = nullptr;  // %A
  const TicInfo* file = nullptr;         // %F codes
  const std::string* group = nullptr;    // %G, the group's name
};

// Where the date and time codes read the clock: anew for every code. The
// packet writer carries the last reading on into the times of its messages.
struct TemplateClock {
  explicit TemplateClock(Env& e) : env(e) {}
  LocalTime Read();

  Env& env;
  bool read = false;  // whether any code read the clock
  LocalTime last;
};

enum class ExpandResult {
  kWhole,
  kCut,  // the text reached limit bytes; what did not fit was left out
};

// Appends templ expanded with record to text, which never grows beyond limit
// bytes. Columns (for the word wrap of %FD) count from the last CR of text.
// No zero byte is ever written: in a packet it would end the message there.
[[nodiscard]] ExpandResult ExpandTemplate(std::string& text, size_t limit, std::string_view templ,
                                          const TemplateRecord& record, TemplateClock& clock);

}  // namespace qv
