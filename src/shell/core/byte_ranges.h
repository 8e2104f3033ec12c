#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// One part of a file, first and last byte included.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const ByteRange&) const = default;
};

// What a "range" header asks of a file of a given size.
struct RangePlan {
  enum class Kind { wholeFile, parts, unsatisfiable };
  Kind kind = Kind::wholeFile;
  // For `parts`: ascending, overlapping and touching ranges merged, each within the file.
  std::vector<ByteRange> parts;
};

// More ranges than this in one header are not honoured: the whole file is sent instead, so a list
// of a thousand overlapping ranges costs no more than the file itself.
inline constexpr std::size_t maxRanges = 100;

// The plan for a "range" header value against a file of `size` bytes. A header that is not a valid
// "bytes=" list (another unit, "5-2", "x") is ignored and gives the whole file; numbers too large
// for 64 bits count as "beyond the end"; no satisfiable range gives `unsatisfiable`.
RangePlan planRanges(std::string_view header, std::uint64_t size);

// The "content-range" value of one part: "bytes <first>-<last>/<size>".
std::string contentRange(ByteRange range, std::uint64_t size);

// The "content-range" value of a refusal: "bytes */<size>".
std::string unsatisfiedRange(std::uint64_t size);

}  // namespace shell
