#include "manager/nodelist.h"

#include "core/buf_file.h"
#include "core/config_values.h"
#include "platform/wildcard.h"

namespace qv {

namespace {

// The newest file the pattern matches: the greatest modification time, the
// first found among equal ones. Empty when none matches.
std::string NewestMatch(Env& env, const std::string& pattern) {
  const size_t cut = pattern.rfind('/');
  const std::string dir = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  const DirEntry* newest = nullptr;
  const std::vector<DirEntry> found = env.Search(dir, name, SearchKind::kFilesOnly);
  for (const DirEntry& entry : found)
    if (!newest || entry.written > newest->written) newest = &entry;
  return newest ? dir + newest->name : std::string();
}

// Where a file's lines stand: a node line belongs to a system only once the
// file has named its zone and net.
struct NodelistPosition {
  std::optional<int32_t> zone;
  std::optional<int32_t> net;
};

bool Matches(NodelistPosition& at, const NodelistEntry& entry, const NodeAddress& address) {
  const int32_t number = entry.size() > 1 ? ParseConfigNumber(entry[1]) : 0;
  if (EqualsNoCase(entry[0], "Zone")) {
    at.zone = number;
    return false;
  }
  if (!at.zone) return false;
  if (EqualsNoCase(entry[0], "Host")) {
    at.net = number;
    return false;
  }
  return at.net && *at.zone == address.zone && *at.net == address.net && number == address.node;
}

// Reads lines of at most kMaxNodelistLine characters; the pieces of a longer
// line are passed over, so that no part of it is taken for an entry.
class NodelistReader {
 public:
  explicit NodelistReader(BufFile& file) : file_(file) {}

  std::optional<std::string> Next() {
    // Room for a carriage return the limit would otherwise cut off.
    constexpr size_t kPiece = kMaxNodelistLine + 2;
    while (auto piece = file_.ReadLine(kPiece)) {
      const bool whole = piece->size() < kPiece;
      if (skipping_) {
        skipping_ = !whole;
        continue;
      }
      if (piece->size() <= kMaxNodelistLine) return piece;
      skipping_ = !whole;
    }
    return std::nullopt;
  }

 private:
  BufFile& file_;
  bool skipping_ = false;
};

std::optional<NodelistEntry> SearchFile(Env& env, Log& log, const std::string& path,
                                        const NodeAddress& address) {
  BufFile file = BufFile::Open(env, path, OpenMode::kReadFollowingLinks);
  if (!file.IsOpen()) {
    log.Message("Can't open nodelist %s", path.c_str());
    return std::nullopt;
  }
  auto entry = SearchNodelist(file, address);
  if (entry) return entry;
  if (file.ReadFailed()) log.Message("Can't read nodelist %s", path.c_str());
  return std::nullopt;
}

}  // namespace

std::optional<NodelistEntry> SearchNodelist(BufFile& file, const NodeAddress& address) {
  NodelistReader reader(file);
  NodelistPosition at;
  while (const auto line = reader.Next()) {
    if (file.ReadFailed()) break;
    if (line->empty() || line->front() == ';') continue;
    NodelistEntry entry = SplitNodelistLine(*line);
    if (Matches(at, entry, address)) return entry;
  }
  return std::nullopt;
}

NodelistEntry SplitNodelistLine(std::string_view line) {
  NodelistEntry fields;
  size_t start = 0;
  while (fields.size() + 1 < kMaxNodelistFields) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) break;
    fields.emplace_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  fields.emplace_back(line.substr(start));
  return fields;
}

std::optional<NodelistEntry> LookUpNode(Env& env, Log& log, const std::vector<std::string>& patterns,
                                        const NodeAddress& address) {
  for (const std::string& pattern : patterns) {
    const std::string path = NewestMatch(env, pattern);
    if (path.empty()) continue;
    if (auto entry = SearchFile(env, log, path, address)) return entry;
  }
  return std::nullopt;
}

}  // namespace qv
