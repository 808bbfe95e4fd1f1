// The layering of src/, checked on the sources themselves:
//
//   app > ui > ui/toolkit, ui/image > model > report > net > config
//       > tasks, launch > utility > platform
//
// - a folder includes only from itself and from folders below it (siblings
//   of one layer do not use each other; ui/toolkit may use ui/image);
// - no POSIX or Linux header outside src/platform/, which alone talks to
//   Linux;
// - GTK and GDK headers only in src/platform/ and in files of
//   src/ui/toolkit/ whose name contains "gtk";
// - each library of src/CMakeLists.txt links, among the project's libraries,
//   exactly the ones its files include from: a use reached only through
//   another library's link, or a link nothing uses, is a mistake.
//
// Each failure names the file, the line and the rule it breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(VIREO_SOURCE_DIR) / "src";

struct Layer {
  const char* folder;  // under src/
  int rank;            // higher layers have higher ranks
};

// Longer folders first, so that the longest match wins.
constexpr Layer kLayers[] = {
    {"ui/toolkit", 7}, {"ui/image", 7}, {"app", 9},      {"ui", 8},     {"model", 6},
    {"report", 5},     {"net", 4},      {"config", 3},   {"tasks", 2},  {"launch", 2},
    {"utility", 1},    {"platform", 0},
};

const char* const kLayerOrder =
    "app > ui > ui/toolkit, ui/image > model > report > net > config > tasks, launch > utility "
    "> platform";

// Headers of the operating system: exact names, or prefixes ending in "/".
const char* const kOsHeaders[] = {
    "unistd.h", "dirent.h", "pthread.h", "fcntl.h", "poll.h",   "signal.h",  "pwd.h",
    "grp.h",    "spawn.h",  "netdb.h",   "ifaddrs.h", "dlfcn.h", "termios.h", "syslog.h",
    "sched.h",  "semaphore.h", "mntent.h", "glob.h", "fnmatch.h", "libgen.h", "utmp.h",
    "wordexp.h", "sys/",    "arpa/",     "netinet/", "net/if.h", "linux/",   "asm/",
};
const char* const kGtkHeaders[] = {"gtk/", "gdk/", "gdkx.h", "gtkx.h"};

const Layer* layerOf(const std::string& path) {  // a path under src/, or an include
  for (const Layer& layer : kLayers) {
    const std::string folder = layer.folder;
    if (path.rfind(folder + "/", 0) == 0) return &layer;
  }
  return nullptr;
}

bool matchesAny(const std::string& header, const char* const* list, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string entry = list[i];
    if (entry.back() == '/' ? header.rfind(entry, 0) == 0 : header == entry) return true;
  }
  return false;
}

struct Include {
  std::string file;  // under src/
  int line;
  std::string header;
  bool angled;
};

std::vector<Include> includesOfSources() {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
    const std::string file = fs::relative(entry.path(), kSource).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (std::regex_search(text, m, include)) out.push_back({file, line, m[2], m[1] == "<"});
    }
  }
  return out;
}

bool isGtkFile(const std::string& path) {
  return fs::path(path).filename().string().find("gtk") != std::string::npos;
}

std::string where(const Include& i) {
  return "src/" + i.file + ":" + std::to_string(i.line) + " includes " +
         (i.angled ? "<" + i.header + ">" : "\"" + i.header + "\"");
}

TEST(Layering, EveryFolderUnderSrcIsALayer) {
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
    const std::string file = fs::relative(entry.path(), kSource).generic_string();
    EXPECT_NE(layerOf(file), nullptr)
        << "src/" << file << " lies in no folder of the layer table (" << kLayerOrder
        << "); add its folder to the table in this test and to DESIGN.md";
  }
}

TEST(Layering, AFolderIncludesOnlyFromItselfAndFromFoldersBelowIt) {
  for (const Include& i : includesOfSources()) {
    if (i.angled) continue;
    const Layer* from = layerOf(i.file);
    const Layer* to = layerOf(i.header);
    if (!from || !to) continue;  // own-folder headers, or reported above
    const bool same = from == to;
    const bool below = to->rank < from->rank;
    const bool toolkitUsesImage =
        std::string(from->folder) == "ui/toolkit" && std::string(to->folder) == "ui/image";
    EXPECT_TRUE(same || below || toolkitUsesImage)
        << where(i) << ": " << from->folder << " may use only folders below it (" << kLayerOrder
        << "); a lower layer hands work up through a callable it is given, never by including "
           "the higher one";
  }
}

TEST(Layering, OnlyThePlatformLayerIncludesOperatingSystemHeaders) {
  for (const Include& i : includesOfSources()) {
    if (!i.angled || i.file.rfind("platform/", 0) == 0) continue;
    EXPECT_FALSE(matchesAny(i.header, kOsHeaders, std::size(kOsHeaders)))
        << where(i) << ": a POSIX or Linux header belongs in src/platform/ alone (a Windows "
                       "build replaces that folder only); use or add a platform helper";
    const bool gtkAllowed = i.file.rfind("ui/toolkit/", 0) == 0 && isGtkFile(i.file);
    if (gtkAllowed) continue;
    EXPECT_FALSE(matchesAny(i.header, kGtkHeaders, std::size(kGtkHeaders)))
        << where(i) << ": GTK and GDK headers belong in src/platform/ and in files of "
                       "src/ui/toolkit/ whose name contains \"gtk\" (the GTK host)";
  }
}

// vireo_library(NAME FOLDER DEPENDENCIES...) and vireo_gtk_library calls of
// src/CMakeLists.txt. A folder's files whose name holds "gtk" form its GTK
// library, the others its plain one.
struct Library {
  std::string name;
  std::string folder;
  bool gtk = false;
  std::set<std::string> projectLinks;  // vireo_* dependencies
};

// The key of a library: its folder, and whether it holds the GTK files.
std::string libraryKey(const std::string& folder, bool gtk) { return folder + (gtk ? "#gtk" : ""); }

std::vector<Library> librariesOfCMake() {
  std::ifstream in(kSource / "CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  static const std::regex call(R"(vireo_(gtk_)?library\s*\(([^)]*)\))");
  std::vector<Library> out;
  for (std::sregex_iterator it(all.begin(), all.end(), call), end; it != end; ++it) {
    std::istringstream words((*it)[2].str());
    Library library;
    library.gtk = (*it)[1].matched;
    words >> library.name >> library.folder;
    for (std::string word; words >> word;) {
      if (word.rfind("vireo_", 0) == 0) library.projectLinks.insert(word);
    }
    out.push_back(library);
  }
  return out;
}

TEST(Layering, EachLibraryLinksExactlyTheLibrariesItsFilesIncludeFrom) {
  const std::vector<Library> libraries = librariesOfCMake();
  ASSERT_FALSE(libraries.empty()) << "no vireo_library call found in src/CMakeLists.txt";
  std::map<std::string, std::string> libraryOfKey;
  for (const Library& l : libraries) libraryOfKey[libraryKey(l.folder, l.gtk)] = l.name;

  std::map<std::string, std::map<std::string, std::string>> used;  // library -> used -> example
  for (const Include& i : includesOfSources()) {
    const Layer* from = layerOf(i.file);
    const Layer* to = i.angled ? nullptr : layerOf(i.header);
    if (!from || !to) continue;
    const std::string fromKey = libraryKey(from->folder, isGtkFile(i.file));
    const std::string toKey = libraryKey(to->folder, isGtkFile(i.header));
    if (fromKey == toKey || !libraryOfKey.count(fromKey) || !libraryOfKey.count(toKey)) continue;
    used[libraryOfKey[fromKey]].emplace(libraryOfKey[toKey], where(i));
  }
  for (const Library& l : libraries) {
    for (const auto& [library, example] : used[l.name]) {
      EXPECT_TRUE(l.projectLinks.count(library))
          << l.name << " (src/" << l.folder << ") uses " << library << " (" << example
          << ") but does not link it: list it in its call in src/CMakeLists.txt";
    }
    for (const std::string& link : l.projectLinks) {
      EXPECT_TRUE(used[l.name].count(link))
          << l.name << " (src/" << l.folder << ") links " << link
          << " but none of its files includes from it: drop it from its call in src/CMakeLists.txt";
    }
  }
}

}  // namespace
