// The layers of the product as the build links them: every #include between
// two folders must go down the libraries CMakeLists.txt declares (a folder
// may include what it links, directly or through what that links), the
// libraries must not link round a circle, and no two modules (a header and
// its source) may include each other round a circle either. A file that
// breaks a rule is named with the include that breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = QV_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The libraries of CMakeLists.txt: folder -> the folders of the libraries it
// links.
struct Layers {
  std::map<std::string, std::string> folderOf;  // library -> folder
  std::map<std::string, std::set<std::string>> links;  // folder -> folders
};

Layers ReadLayers() {
  Layers layers;
  const std::string cmake = ReadText(kSource / "CMakeLists.txt");
  const std::regex call(R"(qv_library\(([^)]*)\))");
  std::map<std::string, std::vector<std::string>> linked;  // folder -> libraries
  for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), call);
       it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    std::string name, folder, dep;
    words >> name >> folder;
    if (name.empty() || folder.empty() || name == "name") continue;  // the function itself
    layers.folderOf[name] = folder;
    while (words >> dep) linked[folder].push_back(dep);
  }
  for (const auto& [folder, deps] : linked)
    for (const std::string& dep : deps)
      if (layers.folderOf.count(dep)) layers.links[folder].insert(layers.folderOf[dep]);
  for (const auto& [name, folder] : layers.folderOf) layers.links[folder];
  return layers;
}

// Every folder a folder reaches through the libraries it links.
std::set<std::string> Reach(const Layers& layers, const std::string& folder) {
  std::set<std::string> seen;
  std::vector<std::string> todo{folder};
  while (!todo.empty()) {
    const std::string at = todo.back();
    todo.pop_back();
    const auto found = layers.links.find(at);
    if (found == layers.links.end()) continue;
    for (const std::string& next : found->second)
      if (seen.insert(next).second) todo.push_back(next);
  }
  return seen;
}

struct SourceFile {
  std::string path;    // relative to the source root
  std::string folder;  // the folder of its library
  std::vector<std::string> includes;  // the project's own headers it names
};

std::vector<SourceFile> ReadSources(const Layers& layers) {
  std::vector<SourceFile> files;
  const std::regex include(R"re(^#include\s+"([^"]+)")re");
  for (const auto& [name, folder] : layers.folderOf) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kSource / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      SourceFile file{fs::relative(entry.path(), kSource).string(), folder, {}};
      std::istringstream lines(ReadText(entry.path()));
      std::smatch match;
      for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, match, include)) file.includes.push_back(match[1].str());
      files.push_back(std::move(file));
    }
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::string FolderOfPath(const std::string& path) {
  return fs::path(path).parent_path().string();
}

// A header and its source are one module.
std::string ModuleOf(const std::string& path) {
  return (fs::path(path).parent_path() / fs::path(path).stem()).string();
}

// The first circle of the graph, as the nodes on it; empty when none.
std::vector<std::string> FindCircle(const std::map<std::string, std::set<std::string>>& graph) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path, circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    const auto found = graph.find(node);
    if (found != graph.end()) {
      for (const std::string& next : found->second) {
        if (state[next] == 1) {
          circle.assign(std::find(path.begin(), path.end(), next), path.end());
          circle.push_back(next);
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, next] : graph)
    if (state[node] == 0 && visit(node)) return circle;
  return {};
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " -> ") + part;
  return text;
}

TEST(IncludeLayers, EveryLibraryFolderIsThere) {
  const Layers layers = ReadLayers();
  ASSERT_GE(layers.folderOf.size(), 5u) << "no qv_library calls read from CMakeLists.txt";
  for (const auto& [name, folder] : layers.folderOf)
    EXPECT_TRUE(fs::is_directory(kSource / folder)) << name << ": " << folder;
}

TEST(IncludeLayers, LibrariesLinkRoundNoCircle) {
  EXPECT_EQ(Joined(FindCircle(ReadLayers().links)), "");
}

TEST(IncludeLayers, IncludesGoOnlyDownTheLinkedLibraries) {
  const Layers layers = ReadLayers();
  std::set<std::string> folders;
  for (const auto& [name, folder] : layers.folderOf) folders.insert(folder);
  for (const SourceFile& file : ReadSources(layers)) {
    const std::set<std::string> below = Reach(layers, file.folder);
    for (const std::string& include : file.includes) {
      const std::string target = FolderOfPath(include);
      if (!folders.count(target) || target == file.folder) continue;
      EXPECT_TRUE(below.count(target)) << file.path << " includes " << include << ", but "
                                       << file.folder << " does not link " << target;
    }
  }
}

TEST(IncludeLayers, NoModulesIncludeEachOtherRoundACircle) {
  const Layers layers = ReadLayers();
  const std::vector<SourceFile> files = ReadSources(layers);
  std::set<std::string> modules;
  for (const SourceFile& file : files) modules.insert(ModuleOf(file.path));
  std::map<std::string, std::set<std::string>> graph;
  for (const SourceFile& file : files) {
    const std::string from = ModuleOf(file.path);
    graph[from];
    for (const std::string& include : file.includes) {
      const std::string to = ModuleOf(include);
      if (to != from && modules.count(to)) graph[from].insert(to);
    }
  }
  EXPECT_EQ(Joined(FindCircle(graph)), "");
}

}  // namespace
}  // namespace qv::test
