/*
 * Feeds planRanges header values against a 1000-byte file and checks the plan it returns: the kind
 * (parts, unsatisfiable or wholeFile) and the list of inclusive byte ranges, sorted and merged.
 * Each RangeCase pairs a header with the expected kind and parts, and repeated() builds headers
 * that hold many ranges.
 */
#include "shell/core/byte_ranges.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Kind = RangePlan::Kind;

struct RangeCase {
  std::string header;
  Kind kind;
  std::vector<ByteRange> parts;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.header.substr(0, 60));
}

class PlanRanges : public testing::TestWithParam<RangeCase> {};

constexpr std::uint64_t size = 1000;

TEST_P(PlanRanges, AgainstAThousandByteFile) {
  RangePlan plan = planRanges(GetParam().header, size);
  EXPECT_EQ(plan.kind, GetParam().kind);
  EXPECT_EQ(plan.parts, GetParam().parts);
}

// repeated("0-999", 3) gives "bytes=0-999,0-999,0-999": commas go only between items.
std::string repeated(std::string_view item, int times) {
  std::string header = "bytes=";
  for (int i = 0; i < times; ++i) header += std::string(i ? "," : "") + std::string(item);
  return header;
}

// Rules the cases fix: the unit name ignores case, and spaces around ranges are allowed. Parts
// come back sorted, and overlapping or adjacent ones merge, so 0-9, 5-14 and 15-20 become 0-20.
// Ends past the file and huge suffixes clip to 999. A range starting at 1000 or later is dropped,
// and the plan is unsatisfiable only if none is left; -0 asks for nothing. Any syntax error, a
// sign, hex digits or a trailing comma voids the whole header. A hundred ranges merge to one; a
// thousand fall back to the whole file.
INSTANTIATE_TEST_SUITE_P(Cases, PlanRanges,
                         testing::Values(RangeCase{"bytes=0-0", Kind::parts, {{0, 0}}},
                                         RangeCase{"bytes=-500", Kind::parts, {{500, 999}}},
                                         RangeCase{"bytes=500-", Kind::parts, {{500, 999}}},
                                         RangeCase{"bytes=990-5000", Kind::parts, {{990, 999}}},
                                         RangeCase{"bytes=-5000", Kind::parts, {{0, 999}}},
                                         RangeCase{"Bytes= 10-19 , 30-39", Kind::parts, {{10, 19}, {30, 39}}},
                                         RangeCase{"bytes=30-39,10-19", Kind::parts, {{10, 19}, {30, 39}}},
                                         RangeCase{"bytes=0-9,5-14,15-20", Kind::parts, {{0, 20}}},
                                         RangeCase{"bytes=0-18446744073709551616", Kind::parts, {{0, 999}}},
                                         RangeCase{"bytes=-99999999999999999999999", Kind::parts, {{0, 999}}},
                                         RangeCase{"bytes=1000-,10-19", Kind::parts, {{10, 19}}},
                                         RangeCase{"bytes=1000-", Kind::unsatisfiable, {}},
                                         RangeCase{"bytes=1000-2000", Kind::unsatisfiable, {}},
                                         RangeCase{"bytes=18446744073709551616-", Kind::unsatisfiable, {}},
                                         RangeCase{"bytes=-0", Kind::unsatisfiable, {}},
                                         RangeCase{"bytes=5-2", Kind::wholeFile, {}},
                                         RangeCase{"x", Kind::wholeFile, {}},
                                         RangeCase{"bytes=", Kind::wholeFile, {}},
                                         RangeCase{"bytes=-", Kind::wholeFile, {}},
                                         RangeCase{"bytes=1-2,", Kind::wholeFile, {}},
                                         RangeCase{"bytes=+1-2", Kind::wholeFile, {}},
                                         RangeCase{"bytes=0x10-", Kind::wholeFile, {}},
                                         RangeCase{"items=0-1", Kind::wholeFile, {}},
                                         RangeCase{repeated("0-999", 100), Kind::parts, {{0, 999}}},
                                         RangeCase{repeated("0-999", 1000), Kind::wholeFile, {}}));

// With size 0 no start can lie inside the file, so an open range from 0 and a one-byte suffix are
// both unsatisfiable rather than clipped to nothing.
TEST(PlanRanges, EmptyFileSatisfiesNoRange) {
  EXPECT_EQ(planRanges("bytes=0-", 0).kind, Kind::unsatisfiable);
  EXPECT_EQ(planRanges("bytes=-1", 0).kind, Kind::unsatisfiable);
}

}  // namespace
}  // namespace shell
