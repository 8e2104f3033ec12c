// The embedded table against the files it was built from.
#include "shell/core/asset_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using shell::embeddedAssetTable;

// Reads the file in binary mode so its bytes compare one for one with a decoded row, line endings
// included.
std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below dist/ and public/, keyed as the page sees it.
std::map<std::string, fs::path> pageFiles() {
  std::map<std::string, fs::path> files;
  for (const char* root : {SOURCE_DIR "/dist", SOURCE_DIR "/public"}) {
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      // A key is the path relative to its root with forward slashes and a leading slash, so
      // dist/a/b.js becomes /a/b.js; a file found under both roots keeps its public/ path, because
      // the second root overwrites the map entry.
      if (item.is_regular_file()) files["/" + fs::relative(item.path(), root).generic_string()] = item.path();
    }
  }
  return files;
}

TEST(AssetTable, EveryRowDecodesToItsSourceFile) {
  std::map<std::string, fs::path> files = pageFiles();
  // Each key must name a page file, and the set of distinct keys must be as large as the set of
  // files, so every page file has at least one row.
  std::set<std::string> keys;
  for (const shell::AssetEntry& row : embeddedAssetTable.entries) {
    keys.insert(std::string(row.key));
    ASSERT_TRUE(files.contains(std::string(row.key))) << row.key;
    std::optional<std::vector<std::uint8_t>> decoded = embeddedAssetTable.lookup(row.key);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, readFile(files[std::string(row.key)])) << row.key;
  }
  EXPECT_EQ(keys.size(), files.size()) << "every page file has a row";
}

TEST(AssetTable, LookupIsExactAndCaseSensitive) {
  // Near misses of the one present key all find nothing: no leading slash, another case, a
  // trailing slash, a shorter extension, the root or an empty key.
  for (const char* missing : {"index.html", "/Index.html", "/index.html/", "/index.htm", "/", ""}) {
    EXPECT_FALSE(embeddedAssetTable.lookup(missing)) << missing;
  }
  EXPECT_TRUE(embeddedAssetTable.lookup("/index.html"));
}

TEST(AssetTable, EachLookupGetsItsOwnBuffer) {
  auto first = embeddedAssetTable.lookup("/index.html");
  auto second = embeddedAssetTable.lookup("/index.html");
  ASSERT_TRUE(first && second);
  (*first)[0] ^= 0xFF;
  EXPECT_NE(*first, *second);
}

TEST(AssetTable, ScriptHashesFollowTheScriptsInKeyOrder) {
  std::vector<std::string_view> hashes = embeddedAssetTable.hashSourcesFor("/index.html");
  ASSERT_EQ(hashes.size(), 3u) << "page script, howler.js, jquery";
  for (std::string_view source : hashes) {
    // 53 characters is the quoted form: 'sha256- is 8 characters, a SHA-256 digest in Base64 is
    // 44, and the closing quote is 1.
    EXPECT_EQ(source.size(), 53u);
    EXPECT_TRUE(source.starts_with("'sha256-") && source.ends_with("'")) << source;
  }
  // A page with no hashes of its own is still expected to get three sources.
  EXPECT_EQ(embeddedAssetTable.hashSourcesFor("/other.html").size(), 3u) << "a page without own hashes";
}

}  // namespace
