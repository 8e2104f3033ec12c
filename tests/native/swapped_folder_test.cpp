// Folders of the resource directory swapped for links to an outside folder while files are served,
// read and written: nothing may come from outside or land there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "shell/core/asset_url_handler.h"
#include "shell/core/file_access.h"
#include "shell/core/regular_file.h"
#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

std::string servedText(const HttpResponse& response) {
  if (!response.file) return {};
  std::variant<std::vector<std::uint8_t>, int> read = readAt(*response.file, 0, response.file->size());
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SwappedFolder, NothingIsServedFromOutsideNorWrittenThere) {
  testing_support::TempFolder temp;
  const fs::path res = temp.path() / "res";
  temp.write("res/png/a.png", "inside");
  temp.write("res/sub/r.txt", "inside");
  temp.write("outside/a.png", "outside");
  temp.write("outside/r.txt", "outside");
  const fs::path pngLink = temp.link("res/png-link", temp.path() / "outside");
  const fs::path subLink = temp.link("res/sub-link", temp.path() / "outside");
  ResourceFiles files(res);
  const ResolvedPathScope assets = resolvePathScope({.allow = {"png/**"}, .deny = {}}, files.root());
  const PathScope everything{.allow = {"**"}, .deny = {}};

  std::atomic<bool> running = true;
  std::thread swapper([&] {
    // Each pass swaps there and back, so the folders are in place again when it stops.
    while (running) {
      for (const fs::path& link : {pngLink, subLink}) {
        const fs::path folder = link.parent_path() / (link.filename().string().substr(0, 3));
        renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
    }
  });

  constexpr int requestThreads = 4, requestsPerThread = 12'000, writes = 2'000;
  std::atomic<int> servedOutside = 0, servedInside = 0, readOutside = 0, written = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < requestThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < requestsPerThread; ++i) {
        const std::string text = servedText(handleAssetRequest(
            {.method = "GET", .path = (res / "png/a.png").string(), .headers = {}}, assets));
        if (text == "outside") ++servedOutside;
        if (text == "inside") ++servedInside;
        Result<std::vector<std::uint8_t>> read = files.read("sub/r.txt", res, everything);
        if (read && std::string(read.value().begin(), read.value().end()) == "outside") ++readOutside;
      }
    });
  }
  workers.emplace_back([&] {
    const std::vector<std::uint8_t> text{'w'};
    for (int i = 0; i < writes; ++i) {
      if (files.write("sub/w.txt", res, everything, text)) ++written;
      // There and back, so the names stay free for the next pass.
      files.keepAside("sub/w.txt", "sub/w.bak", res, everything);
      files.keepAside("sub/w.bak", "sub/w.txt", res, everything);
    }
  });
  for (std::thread& worker : workers) worker.join();
  running = false;
  swapper.join();

  EXPECT_EQ(servedOutside, 0);
  EXPECT_EQ(readOutside, 0);
  EXPECT_EQ(namesIn(temp.path() / "outside"), (std::vector<std::string>{"a.png", "r.txt"}));
  EXPECT_EQ(testing_support::readText(temp.path() / "outside/a.png"), "outside");
  // The swaps leave room for the requests: most of them still reach the file.
  EXPECT_GT(servedInside, 0);
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace shell
