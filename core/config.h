// The configuration records: global settings, linked systems (User), file
// areas (Area) with their links, and named groups of areas. Everything lives
// for one run; the reader creates it, commands and the inbound processing
// change it, the writer puts it back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/buf_file.h"
#include "core/config_comments.h"
#include "core/node_address.h"

namespace qv {

// Link flags; the same bits serve the default link flags of areas and users.
enum LinkFlag : uint16_t {
  kLinkReceives = 0x0002,
  kLinkSends = 0x0004,
  kLinkWithTic = 0x0010,
  kLinkNetmailAttach = 0x0040,
  kLinkShortTic = 0x0080,
  kLinkPacked = 0x0100,
  kLinkPending = 0x1000,  // run time only, never read or written
};
inline constexpr uint16_t kLinkLettersStart = kLinkReceives | kLinkSends | kLinkWithTic;
inline constexpr uint16_t kNoDefaultFlags = 0xFFFF;

enum AreaOption : uint16_t {
  kAreaCheckCrc = 0x0001,
  kAreaDupeCheck = 0x0002,
  kAreaAnnounce = 0x0004,
  kAreaHidden = 0x0008,
};

enum UserOption : uint16_t {
  kUserCrash = 0x0001,
  kUserHold = 0x0002,
  kUserInactive = 0x0004,
  kUserDirect = 0x0008,
};

// Result codes of the inbound processing; they index killOnError.
enum TicResult : int {
  // Stored, but its sending could not begin (no room for its record): what
  // arrived stays where it is for a later run. Indexes no KillOnError flag.
  kTicRetryLater = -1,
  kTicOk = 0,
  kTicUnknownSystem = 1,
  kTicWrongPassword = 2,
  kTicUnknownArea = 3,
  kTicInactiveUser = 4,
  kTicRcvOnlyUser = 5,
  kTicBadCrc = 6,
  kTicDupeFile = 7,
  kTicNoPassThru = 8,
  kTicDiskFull = 9,
  kTicNoData = 10,
};
inline constexpr int kTicResultCount = 11;

// The KillOnError word of each result code; success has none, it is always on.
inline constexpr const char* kKillOnErrorWords[kTicResultCount] = {
    nullptr,  "UnknownSystem", "WrongPassword", "UnknownArea", "InactiveUser", "RcvOnlyUser",
    "BadCRC", "DupeFile",      "NoPassThru",    "DiskFull",    "NoData",
};

inline constexpr uint32_t kArchiveSizeInfinite = 0xFFFFFFFFu;
inline constexpr uint16_t kDefaultMaxDataWait = 3;
// Areas NewAreas makes in one run at most: a link sending thousands of new
// tags must not make thousands of areas (and directories) at once.
inline constexpr uint16_t kDefaultMaxNewAreas = 30;
inline constexpr size_t kMaxZoneOutbounds = 20;
inline constexpr size_t kMaxOrigins = 20;
inline constexpr size_t kMaxNodelists = 10;
inline constexpr size_t kMaxRaidAliases = 16;
inline constexpr size_t kMaxAnnounceAreas = 20;
inline constexpr size_t kMaxTextLength = 79;
inline constexpr size_t kMaxNameLength = 31;
inline constexpr size_t kMaxDupeFileLength = 19;
inline constexpr size_t kMaxOutboundNameLength = 11;
// A user's group rights are a 32-bit set whose bit 0 is never used.
inline constexpr uint16_t kMaxGroupNumber = 31;

struct User {
  std::string name;
  std::string password;
  NodeAddress address;
  NodeAddress via;
  uint16_t options = 0;
  uint16_t defaultLinkFlags = kNoDefaultFlags;
  uint32_t groups = 0;  // bit n: may use the areas of group number n
  // Its files go into a filebox, a directory the mailer sends every file of,
  // instead of its flow file: ownFileBox when set, else its box in the
  // node's FileBoxes directory (see tic/outbound/file_box.h).
  bool fileBox = false;
  std::string ownFileBox;
  std::vector<std::string> comments;  // the comment lines above its line

  bool listed = false;

  bool inactive() const { return options & kUserInactive; }
};

struct Link {
  User* user = nullptr;
  uint16_t flags = 0;
};

struct Area {
  std::string tag;
  std::optional<std::string> path;  // absent: pass-through area
  std::string description;
  uint16_t group = 0;
  uint16_t options = 0;
  std::optional<std::string> dupeFile;
  std::vector<std::string> announceAreas;
  std::optional<std::string> barricade;
  uint16_t maxAge = 0;
  NodeAddress aka;
  uint16_t defaultLinkFlags = kNoDefaultFlags;
  std::vector<Link> links;
  std::vector<std::string> comments;  // the comment lines above its line

  bool passThrough() const { return !path.has_value(); }
  Link* FindLink(const User& user);
  const Link* FindLink(const User& user) const;
};

struct Group {
  std::string name;
  uint16_t number = 0;
};

// The group every configuration has before its first line is read.
inline constexpr const char* kDefaultGroupName = "AutoAdded";
inline constexpr uint16_t kDefaultGroupNumber = 1;

struct ZoneOutbound {
  std::string directory;  // without trailing '/'
  int16_t zone = 0;
};

struct Config {
  NodeAddress address;
  std::string sysop;
  std::string inbound;
  std::string holdDir;
  std::string netmail;
  std::string packetDir;
  std::string passThru;
  std::string newAreas;
  // How many areas NewAreas makes in one run at most; the control files of
  // further new tags stay as of unknown areas.
  uint16_t maxNewAreas = kDefaultMaxNewAreas;
  std::string dupeDir;
  uint16_t dupeSize = 0;
  // Days a control file waits in the inbound for its data file (a session
  // cut short, files arriving in any order) before it is kept as ".BAD".
  uint16_t maxDataWait = kDefaultMaxDataWait;
  std::string mailerBase;
  std::string outboundName;
  // The mailer's group: files that hold passwords are 0640 for it rather
  // than 0600, for a mailer that runs as another user.
  std::string mailerGroup;
  std::vector<ZoneOutbound> zoneOutbounds;
  // The directory holding the fileboxes of the users that have one there,
  // one directory per system named after its address.
  std::string fileBoxes;
  std::string logFile;
  std::string helpFile;
  std::string areaFile;
  std::string areaTemplate;
  // The lists of the areas' files for people (FILELIST): the directory they
  // are written into, what the links to the files start with, the character
  // set the descriptions are written in (empty: UTF-8), and one page per
  // area with an index rather than one page for all.
  std::string fileListDir;
  std::string fileListUrl;
  std::string fileListCharset;
  bool fileListPerArea = false;
  std::string annHeader, annText, annFooter;
  std::string annSubj, annPart;
  uint16_t annCount = 20;
  std::vector<std::string> origins;
  std::vector<std::string> nodelists;
  std::string fileCount;
  std::vector<std::string> raidAliases{"Quarvelt"};
  int16_t pointNet = -1;
  std::array<bool, kTicResultCount> killOnError{true};
  int16_t afterError = 0;
  int16_t afterAnnounce = 0;
  int16_t afterRequest = 0;
  bool logFilesToSysop = false;
  bool stripSeenBys = false;
  bool touchFiles = true;
  uint32_t maxArchiveSize = 0;
  // The flags ADD and the robot give a new link when neither its area nor
  // its user has default link flags; none given: each its own start value.
  uint16_t newLinkFlags = kNoDefaultFlags;
  ConfigComments comments;

  // unique_ptr keeps every record at one address: links point at users.
  std::vector<std::unique_ptr<Area>> areas;
  std::vector<std::unique_ptr<User>> users;
  std::vector<Group> groups{{kDefaultGroupName, kDefaultGroupNumber}};

  Area* FindArea(std::string_view tag) const;
  Area& AddArea(Area area);
  User* FindUser(const NodeAddress& address) const;
  User& AddUser(User user);
  // Replaces the flags of an existing link to user, or appends a new link.
  static void SetLink(Area& area, User& user, uint16_t flags);
  // Number of the group of that name; a missing group is created.
  uint16_t GroupNumber(std::string_view name);
  const Group* FindGroup(std::string_view name) const;
  const Group* FindGroupByNumber(uint16_t number) const;

  // End of run: frees areas, users, groups.
  void ReleaseAreas() { areas.clear(); }
  void ReleaseUsers() { users.clear(); }
  void ReleaseGroups() { groups.clear(); }
};

// Whether text can stand as one value of a configuration line: not empty and
// without a blank, tab, line feed, 0x1A or NUL, which would split or cut it
// when the file is read again.
bool IsConfigWord(std::string_view text);

// Flags from link letters, starting from receives|sends|withTic. Returns the
// number of leading characters that were letters when stopAtOther is set
// (link values); in a "-F" value every character is looked at.
uint16_t LinkFlagsFromLetters(std::string_view letters, bool stopAtOther, size_t* used = nullptr);

}  // namespace qv
