/*
 * Keeps two maps from addresses to positions of links, one by Aka alone and one by Aka and ourAka
 * together. A change has to pass through Forget with the old addresses and then Note with the new
 * ones, or Find goes on giving the link for an address it no longer has.
 */
#include "import/fidoconfig_link_index.h"

namespace qv {

void FidoLinkIndex::Forget(size_t link, const FidoLink& was) {
  if (!was.aka) return;
  const Key aka = KeyOf(*was.aka);
  if (auto found = byAka_.find(aka); found != byAka_.end()) {
    found->second.erase(link);
    // Find takes the first element unasked, so no empty set may stay in the map.
    if (found->second.empty()) byAka_.erase(found);
  }
  if (!was.ourAka) return;
  const auto both = std::make_pair(aka, KeyOf(*was.ourAka));
  if (auto found = byAkaAndOwn_.find(both); found != byAkaAndOwn_.end()) {
    found->second.erase(link);
    if (found->second.empty()) byAkaAndOwn_.erase(found);
  }
}

void FidoLinkIndex::Note(size_t link, const FidoLink& now) {
  if (!now.aka) return;
  const Key aka = KeyOf(*now.aka);
  byAka_[aka].insert(link);
  if (now.ourAka) byAkaAndOwn_[std::make_pair(aka, KeyOf(*now.ourAka))].insert(link);
}

std::optional<size_t> FidoLinkIndex::Find(const NodeAddress& address,
                                          const std::optional<NodeAddress>& useAka) const {
  const Key aka = KeyOf(address);
  if (useAka) {
    const auto found = byAkaAndOwn_.find(std::make_pair(aka, KeyOf(*useAka)));
    if (found != byAkaAndOwn_.end()) return *found->second.begin();
  }
  const auto found = byAka_.find(aka);
  if (found == byAka_.end()) return std::nullopt;
  // The set is ordered: of links 2 and 5 with this address, 2 is given.
  return *found->second.begin();
}

}  // namespace qv
