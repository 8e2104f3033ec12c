#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace shell {

// One embedded page file: its key ("/" + path below the page root) and its brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// Extra script hash sources that one HTML page alone may run.
struct PageHashes {
  std::string_view pageKey;
  std::span<const std::string_view> hashSources;
};

// Read-only references to the compiled-in page files; copying it copies three spans, never the data.
// The build emits `entries` sorted by key so that lookup is an exact binary search.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> scriptHashes;
  std::span<const PageHashes> pageHashes;

  // The row with exactly this key (case-sensitive), or nothing.
  const AssetEntry* find(std::string_view key) const;

  // The decoded bytes of the file with this key, in a fresh buffer; nothing when no row matches.
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const;

  // `scriptHashes` followed by the page's own `pageHashes` list.
  std::vector<std::string_view> hashSourcesFor(std::string_view pageKey) const;
};

// The table generated from the built page at build time.
extern const AssetTable embeddedAssetTable;

}  // namespace shell
