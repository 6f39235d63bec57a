#include "manager/help_text.h"

#include "core/stream_text.h"

namespace qv {

namespace {

constexpr std::string_view kHelpText =
    "Available commands:\n"
    "  ADD [flags]addr area_or_group+\n"
    "    adds user ADDR to areas/groups\n"
    "  DESCRIBE area description\n"
    "    sets description of AREA to DESCRIPTION\n"
    "  ADDCRC ALL|(area_or_group)+\n"
    "    sets CRC checking flag for areas\n"
    "  REMOVECRC ALL|(area_or_group)+\n"
    "    removes CRC checking flag for areas\n"
    "  SETDAYS days ALL|(area_or_group)+\n"
    "    sets max age in days for areas\n"
    "  HATCH area [/R:replace] [/D:desc] [/L:line]... file\n"
    "    hatches FILE in AREA: a listed one, or one from a path, stored and listed\n"
    "  SEND addr file+\n"
    "    send files to ADDR. All Areas are scanned\n"
    "  RESCAN area|ALL addr [date]\n"
    "    rescans area (or all areas ADDR is connected to)\n"
    "  QUERY addr\n"
    "    prints areas connected to ADDR\n"
    "  LIST addr\n"
    "    prints areas available to ADDR\n"
    "  UNLINKED addr\n"
    "    prints areas available but not connected to ADDR\n"
    "  ANNOUNCE date area+|ALL\n"
    "    announces files younger than DATE from areas\n"
    "  REMOVE addr area_or_group+\n"
    "    remove ADDR from areas/groups\n"
    "  RETRY [ALL|area|addr]\n"
    "    takes the pairs kept in the inbound's bad/ (of AREA, or from ADDR) in again\n"
    "  FILELIST [ALL|(area_or_group)+]\n"
    "    writes lists of the areas' files (text, HTML) into FileListDir\n"
    "  register area_or_group label\n"
    "    prints the nodelist entries of the systems in the areas, for registering\n"
    "  help\n"
    "    prints this text\n"
    "  [KILL] [TICK] [ZORP] [REQUEST] [UNPACK] [PATCH] [SORT]\n"
    "    KILL    kills files according to QUARVELT.CFG\n"
    "    TICK    processes inbound .TIC files\n"
    "    ZORP    processes inbound .ZRP archives\n"
    "    REQUEST processes netmail requests (RAID alike)\n"
    "    UNPACK  unpacks inbound TickPack and TickEcho archives\n"
    "    PATCH   attaches the control files waiting in HoldDir again\n"
    "    SORT    sorts CFG file\n";

}  // namespace

std::string_view HelpText() { return kHelpText; }

void PrintHelp(std::FILE* console) { PrintTo(console, kHelpText); }

}  // namespace qv
