/*
 * Builds outbound paths purely from the configuration and a node's address, without touching the
 * disk. FlowFileName joins directory, base name and flavour letter; BusyFlagName starts from that
 * same path, so the two can't drift apart.
 */
#include "tic/outbound/outbound_names.h"

#include "core/own_names.h"
#include "core/text.h"

namespace qv {

namespace {

// Without the cast a negative field would sign-extend: -1 gives ffff here, not ffffffff.
unsigned Hex16(int16_t value) { return static_cast<uint16_t>(value); }

std::string ZoneSuffix(int16_t zone) { return Format(".%03x", Hex16(zone)); }

}  // namespace

std::string OutboundDirectory(const Config& config, const NodeAddress& via) {
  for (const ZoneOutbound& entry : config.zoneOutbounds)
    if (entry.zone == via.zone) return entry.directory + ZoneSuffix(via.zone) + "/";
  std::string dir = config.mailerBase + config.outboundName;
  if (via.zone != config.address.zone) dir += ZoneSuffix(via.zone);
  return dir + "/";
}

std::string FlowDirectory(const Config& config, const NodeAddress& via) {
  std::string dir = OutboundDirectory(config, via);
  // Net 240, node 100, point 5 gives "00f00064.pnt/"; FlowBaseName then names only the point,
  // "00000005".
  if (via.point != 0) dir += Format("%04x%04x.pnt/", Hex16(via.net), Hex16(via.node));
  return dir;
}

std::string FlowBaseName(const NodeAddress& via) {
  if (via.point != 0) return Format("0000%04x", Hex16(via.point));
  return Format("%04x%04x", Hex16(via.net), Hex16(via.node));
}

char FlavourLetter(uint16_t options) {
  if (options & kUserCrash) return 'c';
  if (options & kUserHold) return 'h';
  if (options & kUserDirect) return 'd';
  return 'f';
}

std::string FlowFileName(const Config& config, const User& user) {
  return FlowDirectory(config, user.via) + FlowBaseName(user.via) + "." +
         FlavourLetter(user.options) + "lo";
}

std::string BusyFlagName(const Config& config, const User& user) {
  return BusyFlagBeside(FlowFileName(config, user));
}

}  // namespace qv
