// Fileboxes: a directory per link that the mailer sends from, in place of
// flow files, and a base directory holding one per link. Quarvelt has no
// counterpart yet; this is the one place that will turn them into its
// settings once it has.
#include "import/convert_state.h"

namespace qv {

namespace {

constexpr const char* kNotYet =
    "fileboxes have no counterpart in Quarvelt yet; not imported (the link gets flow files)";

}  // namespace

void ConvertFileBoxes(ConvertState& state) {
  if (const auto& base = state.node.fileBoxesDir)
    state.notes.NotYet(base->place, "FileBoxesDir", kNotYet);
  for (const FidoLink& link : state.node.links) {
    if (link.fileBox) state.notes.NotYet(link.fileBox->place, "Link " + link.name + " fileBox", kNotYet);
    if (link.fileBoxAlways)
      state.notes.NotYet(link.fileBoxAlways->place, "Link " + link.name + " fileBoxAlways", kNotYet);
  }
}

}  // namespace qv
