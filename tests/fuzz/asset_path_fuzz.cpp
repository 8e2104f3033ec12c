// Fuzzes the asset-URL path decoding and scope test and the file operations' path check: whatever the
// input, nothing admitted may lie outside the resource directory (or outside png/ and viewerData/ for
// asset URLs), compared by components after canonicalisation. Every "@" of an input stands for the
// resource directory, so seeds can name real files of the layout below.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/access_check.h"
#include "shell/core/asset_url_handler.h"
#include "shell/core/endpoints.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  abort();
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A resource directory with the traps of a real one: links out, names sharing a prefix, a sibling
// folder sharing its own name's prefix, a FIFO.
struct Layout {
  fs::path top;
  fs::path res;

  Layout() {
    std::string pattern = (fs::temp_directory_path() / "asset-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp", pattern);
    top = fs::canonical(pattern);
    res = top / "res";
    const std::string png = "\x89PNG\r\n\x1a\nfuzz";
    for (const char* file :
         {"png/a.png", "viewerData/x/y/b.png", "pngX/a.png", "png-evil/a.png", "png/sub/c.png"}) {
      writeFile(res / file, png);
    }
    writeFile(res / "viewer.sav", "{}");
    writeFile(top / "resX/png/a.png", png);
    writeFile(top / "outside/secret.png", png);
    writeFile(top / "outside/dir/c.png", png);
    fs::create_symlink(top / "outside/secret.png", res / "png/out.png");
    fs::create_symlink(top / "outside/dir", res / "png/linked");
    fs::create_symlink("../viewer.sav", res / "png/sav.png");
    fs::create_symlink(top / "outside/none.png", res / "png/dangling.png");
    fs::create_symlink("a.png", res / "png/inner.png");
    mkfifo((res / "png/pipe.png").c_str(), 0600);
  }
  ~Layout() {
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }
};

const Layout& layout() {
  static const Layout instance;
  return instance;
}

std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// realpath(3) on the longest part that exists, the rest appended as it is: independent of the
// std::filesystem calls under test.
std::string realForm(const std::string& path) {
  std::string head = path;
  std::string tail;
  while (true) {
    char resolved[PATH_MAX];
    if (realpath(head.c_str(), resolved)) return resolved + tail;
    const std::size_t slash = head.find_last_of('/');
    if (slash == std::string::npos || head == "/") return path;
    tail = head.substr(slash) + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

// The file operations act on the last name itself, a link included: only its folder is resolved.
std::string entryRealForm(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return path;
  return realForm(path.substr(0, slash)) + path.substr(slash);
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether `path` lies in `root` by whole components, followed by one of `folders` when any are given
// (and then by at least one more component). Scopes match letters without regard to case, so a folder
// may be named in any case; the root itself never.
bool liesUnder(const std::string& path, const fs::path& root, const std::vector<std::string>& folders) {
  const std::vector<std::string> parts = componentsOf(path);
  const std::vector<std::string> rootParts = componentsOf(root.string());
  for (const std::string& part : parts) {
    if (part == "..") return false;
  }
  if (parts.size() < rootParts.size() || !std::equal(rootParts.begin(), rootParts.end(), parts.begin()))
    return false;
  if (folders.empty()) return true;
  return parts.size() > rootParts.size() + 1 &&
         std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
           return equalIgnoringAsciiCase(folder, parts[rootParts.size()]);
         });
}

const std::vector<std::string> assetFolders{"png", "viewerData"};

std::string servedPath(int fd) {
  char target[PATH_MAX];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

void checkAssetRequest(const std::string& path, const shell::ResolvedPathScope& scope) {
  shell::HttpResponse response =
      shell::handleAssetRequest({.method = "GET", .path = path, .headers = {}}, scope);
  const std::string* origin = response.header("Access-Control-Allow-Origin");
  if (!origin || *origin != shell::pageOrigin) fail("response without the page origin", path);
  if (response.file && !liesUnder(servedPath(response.file->fd()), layout().res, assetFolders)) {
    fail("served a file outside the asset scope", servedPath(response.file->fd()));
  }
  if (response.status >= 400 && (response.file || !response.body.empty())) fail("refusal with a body", path);
}

void checkPathCheck(const std::string& path, const shell::ResolvedPathScope& scope,
                    const std::vector<std::string>& folders) {
  for (const std::optional<fs::path>& base :
       {std::optional<fs::path>(layout().res), std::optional<fs::path>()}) {
    shell::Result<fs::path> checked = shell::checkPath(path, base, scope);
    if (checked.ok() && !liesUnder(entryRealForm(checked.value().string()), layout().res, folders)) {
      fail("path check admitted a path outside its scope", checked.value().string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::ResolvedPathScope assetScope =
      shell::resolvePathScope({.allow = {"png/**", "viewerData/**"}, .deny = {}}, layout().res);
  static const shell::ResolvedPathScope fileScope =
      shell::resolvePathScope({.allow = {"*", "", "**"}, .deny = {}}, layout().res);

  std::string input;
  for (std::size_t i = 0; i < size; ++i) {
    input += data[i] == '@' ? layout().res.string() : std::string(1, static_cast<char>(data[i]));
  }
  checkAssetRequest(input, assetScope);
  checkPathCheck(input, assetScope, assetFolders);
  checkPathCheck(input, fileScope, {});
  return 0;
}
