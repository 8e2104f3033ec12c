/*
 * Parses a "range" header into a plan for a file of known size. The header is trimmed and its
 * case-insensitive "bytes=" unit checked. The list is then split on commas into written items,
 * each item is clipped to the file, and the surviving ranges are sorted and merged. A syntax fault
 * in any item drops the whole header to a whole-file plan, while items that merely miss the file
 * are discarded one by one.
 */
#include "shell/core/byte_ranges.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace shell {

namespace {

constexpr std::uint64_t beyondAnyFile = std::numeric_limits<std::uint64_t>::max();
constexpr std::string_view rangeUnit = "bytes=";

// One element of the list as written: "first-last", "first-" or "-suffix".
struct WrittenRange {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
};

std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool startsWithUnit(std::string_view header) {
  return header.size() >= rangeUnit.size() &&
         std::equal(rangeUnit.begin(), rangeUnit.end(), header.begin(), [](char unit, char given) {
           // Only ASCII capitals are lowered, so "BYTES=" and "Bytes=" both match the unit.
           return unit == (given >= 'A' && given <= 'Z' ? given + 32 : given);
         });
}

// Decimal digits, saturating at the largest value rather than wrapping.
std::optional<std::uint64_t> parseNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Saturation keeps huge numbers at the maximum. A first of 99999999999999999999 therefore
    // still counts as beyond the end instead of wrapping to a small offset.
    value = value > (beyondAnyFile - digit) / 10 ? beyondAnyFile : value * 10 + digit;
  }
  return value;
}

std::optional<WrittenRange> parseItem(std::string_view text) {
  text = trimmed(text);
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view firstText = text.substr(0, dash);
  std::string_view lastText = text.substr(dash + 1);
  WrittenRange item{parseNumber(firstText), parseNumber(lastText)};
  const bool firstValid = firstText.empty() || item.first;
  const bool lastValid = lastText.empty() || item.last;
  // An item needs a dash and at least one side, and each side present must be pure digits, so "-"
  // and "1-x" both fail.
  if (!firstValid || !lastValid || (!item.first && !item.last)) return std::nullopt;
  if (item.first && item.last && *item.last < *item.first) return std::nullopt;
  return item;
}

std::optional<std::vector<WrittenRange>> parseList(std::string_view list) {
  std::vector<WrittenRange> items;
  while (true) {
    const std::size_t comma = list.find(',');
    std::optional<WrittenRange> item = parseItem(list.substr(0, comma));
    if (!item) return std::nullopt;
    items.push_back(*item);
    // Checked after each push, so a 101st item fails the list and the header falls back to the
    // whole file.
    if (items.size() > maxRanges) return std::nullopt;
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

// The part of the file an item covers, or nothing when it starts at or beyond the end.
std::optional<ByteRange> withinFile(const WrittenRange& item, std::uint64_t size) {
  if (size == 0) return std::nullopt;
  if (!item.first) {
    if (*item.last == 0) return std::nullopt;
    // Suffix form: "-500" on a 300-byte file clips to 0-299, "-100" gives 200-299, and "-0" asks
    // for nothing.
    return ByteRange{size - std::min(*item.last, size), size - 1};
  }
  if (*item.first >= size) return std::nullopt;
  // An open-ended "100-" runs to size - 1, and a last past the end is clipped the same way.
  return ByteRange{*item.first, std::min(item.last.value_or(beyondAnyFile), size - 1)};
}

std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
  // Sorted by first, so "5-9,0-4" becomes 0-4, 5-9 and then merges into 0-9, because touching
  // ranges join.
  std::sort(ranges.begin(), ranges.end(), [](ByteRange a, ByteRange b) { return a.first < b.first; });
  std::vector<ByteRange> result;
  for (ByteRange range : ranges) {
    // `last` is below the file size, so last + 1 cannot wrap.
    if (!result.empty() && range.first <= result.back().last + 1) {
      result.back().last = std::max(result.back().last, range.last);
    } else {
      result.push_back(range);
    }
  }
  return result;
}

}  // namespace

RangePlan planRanges(std::string_view header, std::uint64_t size) {
  header = trimmed(header);
  if (!startsWithUnit(header)) return {};
  std::optional<std::vector<WrittenRange>> items = parseList(header.substr(rangeUnit.size()));
  if (!items) return {};
  std::vector<ByteRange> ranges;
  for (const WrittenRange& item : *items) {
    if (std::optional<ByteRange> range = withinFile(item, size)) ranges.push_back(*range);
  }
  // A zero-size file makes every item miss, so any valid header against it answers unsatisfiable.
  if (ranges.empty()) return {RangePlan::Kind::unsatisfiable, {}};
  return {RangePlan::Kind::parts, merged(std::move(ranges))};
}

std::string contentRange(ByteRange range, std::uint64_t size) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
         std::to_string(size);
}

std::string unsatisfiedRange(std::uint64_t size) { return "bytes */" + std::to_string(size); }

}  // namespace shell
