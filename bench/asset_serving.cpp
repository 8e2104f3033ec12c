// Requests per second and bytes per second of the asset-URL handler and the page server, each beside
// `cat` reading the same files from disk.
//
//   asset_serving [benchmark flags] RESOURCE_DIR PAGE_ROOT...
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/build_app_context.h"
#include "shell/core/asset_table.h"
#include "shell/core/asset_url_handler.h"
#include "shell/core/page_server.h"

// The process environment, passed to posix_spawnp so the spawned cat inherits this program's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A set of files and their summed size in bytes; countThroughput scales both by the iteration
// count.
struct Catalog {
  std::vector<std::string> files;
  std::uint64_t bytes = 0;
};

// Takes every regular file below the png and viewerData folders of the resource directory, as
// canonical absolute paths that assetPath turns into request paths; the recursive iterator throws
// if either folder is missing.
Catalog catalogFiles(const fs::path& resourceDir) {
  Catalog catalog;
  for (const char* folder : {"png", "viewerData"}) {
    for (const auto& entry : fs::recursive_directory_iterator(resourceDir / folder)) {
      if (!entry.is_regular_file()) continue;
      catalog.files.push_back(fs::canonical(entry.path()).string());
      catalog.bytes += entry.file_size();
    }
  }
  return catalog;
}

// The file each embedded key was built from: the first page root that holds it, as the shell maps them.
Catalog pageFiles(const std::vector<fs::path>& roots) {
  Catalog catalog;
  for (const shell::AssetEntry& entry : shell::embeddedAssetTable.entries) {
    for (const fs::path& root : roots) {
      // relative_path drops a leading root, so a key such as "/index.html" lands below the page
      // root instead of replacing it, as operator/ would with an absolute path.
      fs::path file = root / fs::path(entry.key).relative_path();
      if (!fs::is_regular_file(file)) continue;
      catalog.files.push_back(file.string());
      catalog.bytes += fs::file_size(file);
      // Only the first root holding the file counts, so a key present in two roots is counted
      // once; a key found in none adds nothing, which main detects by comparing counts.
      break;
    }
  }
  return catalog;
}

std::string assetPath(const std::string& file) {
  // With no reserved characters allowed and UTF-8 pass-through off, '/' is escaped too, so the
  // whole absolute path becomes one escaped string.
  char* escaped = g_uri_escape_string(file.c_str(), nullptr, FALSE);
  std::string path = escaped;
  g_free(escaped);
  return path;
}

// As the web view's stream would: every byte of a streamed file is read once.
std::uint64_t drainedSize(shell::HttpResponse& response) {
  // A response without a file carries its body in memory, so its size is the byte count without
  // any read.
  if (!response.file) return response.body.size();
  // Static, so the 64 KiB buffer is allocated once and draining adds no allocation per request.
  static std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  // The loop stops on end of file (0) or on a read error (-1).
  for (ssize_t got; (got = ::read(response.file->fd(), buffer.data(), buffer.size())) > 0;) total += got;
  return total;
}

void catOnce(benchmark::State& state, const Catalog& catalog) {
  // One cat process reads the whole catalog, so the spawn cost is paid once per iteration, not
  // once per file.
  std::vector<char*> argv{const_cast<char*>("cat")};
  for (const std::string& file : catalog.files) argv.push_back(const_cast<char*>(file.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to /dev/null so only reading is measured.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  // A failed spawn, a failed wait or a nonzero exit status marks the run as errored;
  // short-circuiting skips waitpid when the spawn failed.
  if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) < 0 || status != 0) {
    state.SkipWithError("cat failed");
  }
  posix_spawn_file_actions_destroy(&actions);
}

void countThroughput(benchmark::State& state, const Catalog& catalog) {
  // Items are files and bytes are catalog bytes, each multiplied by the iterations run, so the
  // report shows both as rates; this is called after the loop, once the iteration count is final.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * catalog.files.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * catalog.bytes));
}

void catFloor(benchmark::State& state, const Catalog* catalog) {
  for (auto _ : state) catOnce(state, *catalog);
  countThroughput(state, *catalog);
}

void assetHandler(benchmark::State& state, const Catalog* catalog, const shell::ResolvedPathScope* scope) {
  // Requests are built before the timed loop, so escaping the paths is not measured.
  std::vector<shell::HttpRequest> requests;
  for (const std::string& file : catalog->files)
    requests.push_back({.method = "GET", .path = assetPath(file)});
  for (auto _ : state) {
    for (const shell::HttpRequest& request : requests) {
      shell::HttpResponse response = shell::handleAssetRequest(request, *scope);
      // A refusal marks the run as errored, but the response is still drained.
      if (response.status != 200) state.SkipWithError(("asset refused: " + request.path).c_str());
      benchmark::DoNotOptimize(drainedSize(response));
    }
  }
  countThroughput(state, *catalog);
}

void pageServer(benchmark::State& state, const Catalog* catalog, const std::string* policy) {
  for (auto _ : state) {
    // Every iteration serves every embedded key; the bytes come from the page catalog, which main
    // has checked holds one file per key.
    for (const shell::AssetEntry& entry : shell::embeddedAssetTable.entries) {
      shell::HttpResponse response = shell::servePage(shell::embeddedAssetTable, *policy, entry.key);
      benchmark::DoNotOptimize(drainedSize(response));
    }
  }
  countThroughput(state, *catalog);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [benchmark flags] RESOURCE_DIR PAGE_ROOT...\n", argv[0]);
    return 2;
  }
  const fs::path resourceDir = fs::canonical(argv[1]);
  // Every argument after the resource directory is a page root, in the order pageFiles searches
  // them.
  const std::vector<fs::path> roots(argv + 2, argv + argc);

  const shell::AppContext context = app::buildAppContext(shell::embeddedAssetTable);
  const shell::ResolvedPathScope scope = shell::resolvePathScope(context.config.assetUrlScope, resourceDir);
  const std::string& policy = context.config.contentSecurityPolicy;
  const Catalog assets = catalogFiles(resourceDir);
  const Catalog page = pageFiles(roots);
  // A key without a source file would make the page catalog's counts disagree with what servePage
  // delivers, so the run stops.
  if (page.files.size() != shell::embeddedAssetTable.entries.size()) {
    std::fprintf(stderr, "%zu embedded files lack a source file below the page roots\n",
                 shell::embeddedAssetTable.entries.size() - page.files.size());
    return 1;
  }

  // Each handler right after its floor, so both see the same state of the machine.
  benchmark::RegisterBenchmark("assets/cat", catFloor, &assets)->UseRealTime();
  // Wall time, because cat's work runs in a child process whose time this thread's CPU clock would
  // not include.
  benchmark::RegisterBenchmark("assets/handleAssetRequest", assetHandler, &assets, &scope)->UseRealTime();
  benchmark::RegisterBenchmark("page/cat", catFloor, &page)->UseRealTime();
  benchmark::RegisterBenchmark("page/servePage", pageServer, &page, &policy)->UseRealTime();
  // The registered closures hold pointers to this function's locals, which stay valid because
  // every benchmark runs here, before main returns.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
