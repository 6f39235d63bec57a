// What a fidoconfig setup says about a node's file echoes, as the Husky
// configuration library reads it: the node's addresses and directories, its
// links with their TIC passwords and flavours, and its file areas with the
// rights each link has in them once levels, groups, pauses and the ReadOnly
// and WriteOnly lines are applied. What else the files hold is kept as
// lines not read, for the import to report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/node_address.h"
#include "import/import_notes.h"

namespace qv {

struct FidoSetting {
  std::string value;
  SourcePlace place;
};

// A setting, or an option of an area or link, that nothing here models.
struct FidoUnread {
  SourcePlace place;
  std::string keyword;  // "EchoArea", or "FileArea NODELIST -manual"
};

enum class FidoFlavour { kUndefined, kNormal, kHold, kDirect, kCrash, kImmediate };

struct FidoLink {
  std::string name;
  SourcePlace place;  // its Link line
  std::optional<NodeAddress> aka;
  std::optional<NodeAddress> ourAka;
  std::optional<FidoSetting> ticPassword;  // Password, or a later ticPwd
  FidoFlavour fileEchoFlavour = FidoFlavour::kUndefined;
  std::optional<SourcePlace> ourAkaPlace;
  bool exportOn = true;   // Export: it gets what the areas have
  bool importOn = true;   // Import: it may send into the areas
  bool fileEchoesPaused = false;
  bool noTic = false;     // files go to it without control files
  unsigned level = 0;
  std::vector<std::string> accessGroups;
  std::vector<std::string> optGroups;
  // Where the library would put files for the link instead of flow files:
  // its own box (else its box in FileBoxesDir), always or only while the
  // link is busy, and for the TIC processor only with TickerPackToBox.
  std::optional<FidoSetting> fileBox;
  std::optional<FidoSetting> fileBoxAlways;
  std::optional<FidoSetting> tickerPackToBox;
};

struct FidoAreaLink {
  size_t link = 0;        // index into FidoNode::links
  bool exportOn = true;   // the link receives the area's files
  bool importOn = true;   // the link may send files into the area
  std::optional<SourcePlace> mandatory;     // its -mn, or a link mask
  std::optional<SourcePlace> defaultUplink; // its -def
};

enum class FidoDupeCheck { kOff, kMove, kDelete };
// What -r or -w on the area line says of links the area gets later.
enum class FidoSubscribing { kReadWrite, kReadOnly, kWriteOnly };

struct FidoFileArea {
  std::string tag;
  SourcePlace place;
  std::optional<std::string> path;  // with its trailing '/'
  bool passThrough = false;
  std::optional<std::string> description;
  std::optional<NodeAddress> useAka;  // none: the node has no address yet
  unsigned purgeDays = 0;
  unsigned levelRead = 0;
  unsigned levelWrite = 0;
  std::optional<std::string> group;
  bool hide = false;
  bool noCrc = false;
  bool noPause = false;
  FidoDupeCheck dupeCheck = FidoDupeCheck::kOff;
  unsigned dupeHistoryDays = 7;
  FidoSubscribing subscribing = FidoSubscribing::kReadWrite;
  std::vector<FidoAreaLink> links;
  std::vector<FidoUnread> unread;  // its options that nothing here models
};

struct FidoNetmailArea {
  std::string name;
  std::string path;
  bool msgDirectory = false;  // "-b msg": one *.msg file per message
  SourcePlace place;
};

struct FidoAddress {
  NodeAddress address;
  SourcePlace place;
};

struct FidoNode {
  std::vector<FidoAddress> addresses;  // the first is the main one
  std::optional<FidoSetting> sysop;
  std::optional<FidoSetting> inbound;
  std::optional<FidoSetting> protInbound;
  std::optional<FidoSetting> outbound;
  std::optional<FidoSetting> ticOutbound;
  std::optional<FidoSetting> passFileAreaDir;
  std::optional<FidoSetting> dupeHistoryDir;
  std::optional<FidoSetting> logFileDir;
  std::optional<FidoSetting> fileBoxesDir;
  std::vector<FidoNetmailArea> netmailAreas;
  std::vector<std::string> publicGroups;
  std::vector<FidoLink> links;
  std::vector<FidoFileArea> fileAreas;
  std::vector<FidoUnread> unread;

  bool IsOwnAddress(const NodeAddress& address) const {
    for (const FidoAddress& own : addresses)
      if (own.address == address) return true;
    return false;
  }
};

}  // namespace qv
