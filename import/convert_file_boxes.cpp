// Fileboxes: a directory per link that the mailer sends from, in place of
// flow files, and a base directory holding one per link. The library puts a
// link's control files and their files into its box (its own fileBox, else
// its box in FileBoxesDir) only with TickerPackToBox, and then always with
// fileBoxAlways, else only while the link's outbound is busy. Quarvelt has
// a box for good or none: the first becomes its -B (and FileBoxes), the
// others stay with flow files, as a busy link's files wait in Quarvelt.
#include "import/convert_state.h"

namespace qv {

namespace {

bool IsOn(const std::optional<FidoSetting>& setting) {
  return setting && setting->value == "on";
}

std::string LinkKeyword(const FidoLink& link, const char* keyword) {
  return "Link " + link.name + " " + keyword;
}

// The line that decides why the link keeps its flow files, and why.
void NoteFlowFilesKept(ConvertState& state, const FidoLink& link, bool hasBox) {
  if (!hasBox) {
    for (const auto& [setting, keyword] : {std::pair{&link.fileBoxAlways, "fileBoxAlways"},
                                           std::pair{&link.tickerPackToBox, "TickerPackToBox"}})
      if (IsOn(*setting))
        state.notes.NotImported((*setting)->place, LinkKeyword(link, keyword),
                                "the link has no filebox (fileBox, FileBoxesDir); not imported");
    return;
  }
  if (!IsOn(link.tickerPackToBox)) {
    if (link.fileBox)
      state.notes.NotImported(link.fileBox->place, LinkKeyword(link, "fileBox"),
                              "without TickerPackToBox the box takes no control files and their "
                              "files, only mail; not imported (the link gets flow files)");
    return;
  }
  if (!IsOn(link.fileBoxAlways))
    state.notes.NotImported(link.tickerPackToBox->place, LinkKeyword(link, "TickerPackToBox"),
                            "without fileBoxAlways the box is used only while the link is busy; "
                            "Quarvelt keeps the files for a busy link until it is free instead; "
                            "not imported (the link gets flow files)");
}

}  // namespace

void ConvertFileBoxes(ConvertState& state) {
  const std::optional<FidoSetting>& base = state.node.fileBoxesDir;
  bool baseUsed = false;
  for (size_t i = 0; i < state.node.links.size(); ++i) {
    const FidoLink& link = state.node.links[i];
    User* user = state.userOfLink[i];
    const bool hasBox = link.fileBox || base;
    if (!user) continue;
    if (!hasBox || !IsOn(link.tickerPackToBox) || !IsOn(link.fileBoxAlways)) {
      NoteFlowFilesKept(state, link, hasBox);
      continue;
    }
    if (link.fileBox) {
      const auto dir = state.Directory(*link.fileBox, LinkKeyword(link, "fileBox"));
      if (!dir) continue;
      user->ownFileBox = *dir;
    } else {
      baseUsed = true;
    }
    user->fileBox = true;
  }
  if (!base) return;
  if (!baseUsed) {
    state.notes.NotImported(base->place, "FileBoxesDir",
                            "no link has its control files and their files put into a box there "
                            "(TickerPackToBox and fileBoxAlways); not imported");
    return;
  }
  if (const auto dir = state.Directory(*base, "FileBoxesDir")) state.config.fileBoxes = *dir;
}

}  // namespace qv
