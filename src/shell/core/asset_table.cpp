/*
 * Serves the compiled-in page files. `find` binary-searches the key-sorted entries, `lookup`
 * decodes the matching brotli stream into a new buffer, and `hashSourcesFor` joins the shared
 * script hashes with those listed for one page.
 */
#include "shell/core/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace shell {

const AssetEntry* AssetTable::find(std::string_view key) const {
  // `lower_bound` gives the first row not below the key, so the equality test is what rejects a
  // near miss: asking for "/a" when only "/ab" exists lands on "/ab" and answers nullptr. This
  // relies on entries being sorted.
  auto row = std::lower_bound(entries.begin(), entries.end(), key,
                              [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  if (row == entries.end() || row->key != key) return nullptr;
  return &*row;
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view key) const {
  const AssetEntry* row = find(key);
  if (!row) return std::nullopt;

  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[64 * 1024];
  size_t availableIn = row->compressed.size();
  const std::uint8_t* nextIn = row->compressed.data();
  // Each pass decodes at most one 64 KiB chunk and appends whatever was written. NEEDS_MORE_OUTPUT
  // simply loops again, so a decoded file of any size grows out chunk by chunk.
  for (;;) {
    size_t availableOut = sizeof chunk;
    std::uint8_t* nextOut = chunk;
    BrotliDecoderResult state =
        BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.insert(out.end(), chunk, nextOut);
    if (state == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // The table is made by the build; a stream that does not decode is a build fault, not a request error.
    if (state == BROTLI_DECODER_RESULT_ERROR || state == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) std::abort();
  }
}

std::vector<std::string_view> AssetTable::hashSourcesFor(std::string_view pageKey) const {
  std::vector<std::string_view> sources(scriptHashes.begin(), scriptHashes.end());
  for (const PageHashes& page : pageHashes) {
    if (page.pageKey == pageKey)
      sources.insert(sources.end(), page.hashSources.begin(), page.hashSources.end());
  }
  return sources;
}

}  // namespace shell
