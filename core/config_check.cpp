#include "core/config_check.h"

#include <set>

#include "core/text.h"
#include "platform/charset.h"
#include "platform/file_ops.h"

namespace qv {

namespace {

class Checker {
 public:
  Checker(Env& env, const Config& config) : env_(env), config_(config) {}

  std::vector<std::string> Run() {
    Directories();
    Files();
    Areas();
    Users();
    return std::move(problems_);
  }

 private:
  void Problem(const std::string& line) { problems_.push_back(line); }

  // Why new files cannot be made in dir, which CanWriteIn refused.
  const char* WhyNotWritable(const std::string& dir) {
    return env_.Stat(dir) ? "not writable" : "missing";
  }

  // A directory Quarvelt makes files in and removes them from.
  void WritableDir(const std::string& what, const std::string& dir) {
    if (dir.empty() || !checked_.insert(dir).second) return;
    const auto info = env_.Stat(dir);
    if (!info)
      Problem(what + " " + dir + " is missing");
    else if (!info->isDirectory)
      Problem(what + " " + dir + " is no directory");
    else if (!env_.CanWriteIn(dir))
      Problem(what + " " + dir + " is not writable");
  }

  // The outbound is made on first use, when the directory it lies in is there.
  void Outbound(const std::string& what, const std::string& dir) {
    if (dir.empty()) return;
    if (env_.Stat(dir)) {
      WritableDir(what, WithTrailingSlash(dir));
      return;
    }
    const std::string parent = DirectoryOf(WithoutTrailingSlash(dir));
    if (!env_.CanWriteIn(parent))
      Problem(what + " " + dir + " is missing, and " + parent + " where it is made is " +
              WhyNotWritable(parent));
  }

  // A file Quarvelt writes: its directory must take new files.
  void WrittenFile(const std::string& what, const std::string& path) {
    if (path.empty()) return;
    const auto info = env_.Stat(path);
    if (info && info->isDirectory) {
      Problem(what + " " + path + " is a directory");
      return;
    }
    const std::string dir = DirectoryOf(path);
    if (!env_.CanWriteIn(dir))
      Problem(what + " " + path + ": its directory " + dir + " is " + WhyNotWritable(dir));
  }

  // A file Quarvelt only reads.
  void ReadFileNamed(const std::string& what, const std::string& path) {
    if (path.empty()) return;
    const auto info = env_.Stat(path);
    if (!info) {
      Problem(what + " " + path + " is missing");
      return;
    }
    if (info->isDirectory) {
      Problem(what + " " + path + " is a directory");
      return;
    }
    OpenResult opened = env_.Open(path, OpenMode::kRead);
    if (!opened.ok()) Problem(what + " " + path + " is not readable");
  }

  void Nodelist(const std::string& pattern) {
    const std::string dir = DirectoryOf(pattern);
    const std::string name = pattern.substr(dir.size());
    const auto info = env_.Stat(dir);
    if (!info || !info->isDirectory) {
      Problem("Nodelist " + pattern + ": its directory " + dir + " is missing");
      return;
    }
    for (const DirEntry& entry : env_.Search(dir, name, SearchKind::kFilesOnly)) {
      if (entry.attributes & kAttrDirectory) continue;
      ReadFileNamed("Nodelist", dir + entry.name);
      return;
    }
    Problem("Nodelist " + pattern + " matches no file");
  }

  void Directories() {
    WritableDir("Inbound", config_.inbound);
    WritableDir("HoldDir", config_.holdDir);
    WritableDir("Netmail", config_.netmail);
    WritableDir("PacketDir", config_.packetDir);
    WritableDir("PassThru", config_.passThru);
    WritableDir("NewAreas", config_.newAreas);
    WritableDir("DupeDir", config_.dupeDir);
    WritableDir("FileListDir", config_.fileListDir);
    WritableDir("FileBoxes", config_.fileBoxes);
    Outbound("MailerBase", config_.mailerBase);
    for (const ZoneOutbound& zone : config_.zoneOutbounds)
      Outbound("MailerBase of zone " + std::to_string(zone.zone), zone.directory);
  }

  void Files() {
    WrittenFile("LogFile", config_.logFile);
    WrittenFile("AreaFile", config_.areaFile);
    ReadFileNamed("AreaTemplate", config_.areaTemplate);
    ReadFileNamed("HelpFile", config_.helpFile);
    ReadFileNamed("AnnHeader", config_.annHeader);
    ReadFileNamed("AnnText", config_.annText);
    ReadFileNamed("AnnFooter", config_.annFooter);
    for (const std::string& nodelist : config_.nodelists) Nodelist(nodelist);
    if (!config_.fileListCharset.empty() && !IsKnownCharset(config_.fileListCharset))
      Problem("FileListCharset " + config_.fileListCharset + " is no character set known here");
  }

  void Areas() {
    for (const auto& area : config_.areas) {
      const std::string name = "area " + area->tag;
      if (area->path) WritableDir("Directory of " + name + ":", *area->path);
      if (area->passThrough() && config_.passThru.empty())
        Problem("Area " + area->tag + " is pass-through, but no PassThru directory is set");
      if (area->dupeFile && config_.dupeDir.empty())
        Problem("Area " + area->tag + " keeps a duplicate list (-$), but no DupeDir is set");
      if (!config_.FindGroupByNumber(area->group))
        Problem("Area " + area->tag + " is in no group");
      Links(*area);
    }
  }

  void Links(const Area& area) {
    std::set<const User*> seen;
    for (const Link& link : area.links) {
      const std::string address = FormatAddress(link.user->address);
      if (!seen.insert(link.user).second)
        Problem("Area " + area.tag + " links " + address + " twice");
      if (link.user->address == config_.address || link.user->address == area.aka)
        Problem("Area " + area.tag + " links " + address + ", an address of this node");
    }
  }

  // A box of its own is made on first use, as the outbound is; one in
  // FileBoxes needs that directory.
  void FileBox(const User& user, const std::string& address) {
    if (!user.fileBox) return;
    if (!user.ownFileBox.empty())
      Outbound("Filebox of " + address, user.ownFileBox);
    else if (config_.fileBoxes.empty())
      Problem("User " + address + " has a filebox (-B), but no FileBoxes directory is set");
  }

  void Users() {
    std::set<std::string> addresses;
    for (const auto& user : config_.users) {
      const std::string address = FormatAddress(user->address);
      if (user->address.zone <= 0 || user->address.net < 0 || user->address.node < 0)
        Problem("User " + address + " has no full address (zone:net/node)");
      if (!addresses.insert(address).second)
        Problem("User " + address + " is there twice; only the first one is used");
      if (user->address == config_.address)
        Problem("User " + address + " has the address of this node");
      FileBox(*user, address);
    }
  }

  Env& env_;
  const Config& config_;
  std::vector<std::string> problems_;
  std::set<std::string> checked_;
};

}  // namespace

std::vector<std::string> CheckConfig(Env& env, const Config& config) {
  return Checker(env, config).Run();
}

}  // namespace qv
