// The links of a setup by their address, kept up to date while Aka and
// ourAka lines change them, so that an area line finds each of its links at
// once however many links the setup has.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "import/fidoconfig_node.h"

namespace qv {

class FidoLinkIndex {
 public:
  // Around every change of a link's Aka or ourAka: Forget with what it was,
  // Note with what it is now (a new link is only noted).
  void Forget(size_t link, const FidoLink& was);
  void Note(size_t link, const FidoLink& now);

  // The first link of that address whose own address is useAka, else the
  // first link of that address, as the library picks it.
  std::optional<size_t> Find(const NodeAddress& address,
                             const std::optional<NodeAddress>& useAka) const;

 private:
  using Key = std::array<int16_t, 4>;
  static Key KeyOf(const NodeAddress& address) {
    return {address.zone, address.net, address.node, address.point};
  }
  std::map<Key, std::set<size_t>> byAka_;
  std::map<std::pair<Key, Key>, std::set<size_t>> byAkaAndOwn_;
};

}  // namespace qv
