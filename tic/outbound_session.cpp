#include "tic/outbound_session.h"

#include "core/node_address.h"

namespace qv {

OpenArchive& OutboundSession::ArchiveOf(const User& user) {
  return archives_[FormatAddress(user.address)];
}

bool OutboundSession::HasOpenArchive(const User& user) const {
  const auto it = archives_.find(FormatAddress(user.address));
  return it != archives_.end() && it->second.file.IsOpen();
}

void OutboundSession::Close() {
  for (auto& [address, archive] : archives_) archive.file.Close();
  archives_.clear();
  flags_.held.clear();
}

}  // namespace qv
