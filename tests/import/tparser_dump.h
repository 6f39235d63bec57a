// What the fidoconfig library's tparser prints about a setup, cut down to
// what a file-echo node needs (addresses, directories, links with their TIC
// passwords and flavours, netmail and file areas with their links' rights),
// and the same facts taken from the import's own reading of the setup, so
// the two can be compared as one text each.
#pragma once

#include <string>

#include "import/fidoconfig_node.h"

namespace qv::test {

// One fact a line, in a fixed order; addresses written as Quarvelt writes
// them. Links the library makes for the node's own addresses are left out.
std::string FactsOfTparserDump(const std::string& dump);
std::string FactsOfFidoNode(const FidoNode& node);

}  // namespace qv::test
