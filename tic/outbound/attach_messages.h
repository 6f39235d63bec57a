// The file-attach messages of the netmail area, walked the one way: this
// node's own attaches to a link (where there is no mailer outbound) and the
// ones other programs left. A message's subject names its files, one per
// word between blanks or tabs, as the tosser reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/msg_base.h"
#include "core/node_address.h"

namespace qv {

struct AttachMessage {
  uint32_t number = 0;
  MsgHeader header;
  std::vector<std::string> files;  // the words of its subject

  bool sent() const { return (header.attributes & kMsgSent) != 0; }
};

// Whether some message could not be read: what was found then is not all.
enum class [[nodiscard]] AttachesRead { kAll, kSomeUnread };

// Calls visit for every file-attach message of area, in the order of their
// numbers. A message that cannot be read is logged ("  Can't read netmail
// message N") and passed over.
AttachesRead ForEachAttachMessage(MsgArea& area, Log& log,
                                  const std::function<void(const AttachMessage&)>& visit);

// Whether two addresses name the same system, a zone of 0 counting as
// mainZone on either side.
bool SameSystem(const NodeAddress& a, const NodeAddress& b, int16_t mainZone);

}  // namespace qv
