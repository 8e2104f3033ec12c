/*
 * Checks the glob matchers through table cases, a direct call and a timing test. pathGlobMatches
 * is checked against path components, with either separator and ASCII case folding.
 * textGlobMatches is checked as whole-text, case-sensitive matching, where "/" is an ordinary
 * character. componentsMatch is called on vectors that are already split. A timing test bounds the
 * cost of patterns with many wildcards.
 */
#include "shell/core/glob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace shell {
namespace {

struct GlobCase {
  const char* pattern;
  const char* subject;
  bool matches;
};

// Prints both strings quoted, so a failing case shows exactly which pattern was matched against
// which subject.
void PrintTo(const GlobCase& c, std::ostream* out) {
  *out << '"' << c.pattern << "\" vs \"" << c.subject << '"';
}

class PathGlob : public testing::TestWithParam<GlobCase> {};

TEST_P(PathGlob, MatchesByComponents) {
  // The pattern and subject go in as given; the matcher does the splitting and case folding
  // itself.
  EXPECT_EQ(pathGlobMatches(GetParam().pattern, GetParam().subject), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PathGlob,
    testing::Values(
        // "*" and "?" stay within one component.
        GlobCase{"*", "viewer.sav", true}, GlobCase{"*", "png/a.png", false}, GlobCase{"a?c", "abc", true},
        GlobCase{"a?c", "a/c", false}, GlobCase{"?", "ab", false}, GlobCase{"*.png", "a.png.txt", false},
        GlobCase{"*a*a*b", "aaab", true},
        // Dot-names need no literal dot.
        GlobCase{"*", ".hidden", true}, GlobCase{"png/*", "png/.a.png", true},
        // "**" spans whole components, at least one at the end of a pattern.
        GlobCase{"**", "a/b/c", true}, GlobCase{"**", "", false}, GlobCase{"png/**", "png", false},
        GlobCase{"png/**", "png/a.png", true}, GlobCase{"png/**", "png/x/y/z.png", true},
        GlobCase{"a/**/c", "a/c", true}, GlobCase{"a/**/c", "a/x/y/c", true},
        GlobCase{"a/**/c", "a/x/y/d", false}, GlobCase{"a**b", "axxb", true}, GlobCase{"a**b", "ax/b", false},
        // Components, never string prefixes.
        GlobCase{"png/**", "pngX/a.png", false}, GlobCase{"png/**", "png-evil/a.png", false},
        // Either separator, ASCII letters in any case, other characters exactly.
        GlobCase{"png/*", "png\\a.png", true}, GlobCase{"png\\*", "png/a.png", true},
        GlobCase{"PNG/*.png", "png/A.PNG", true}, GlobCase{"\xc3\xa9", "\xc3\x89", false},
        GlobCase{"png//a.png", "png/a.png", true},
        // An absolute path never matches a relative pattern.
        GlobCase{"/res/*", "/res/a", true}, GlobCase{"/res/*", "res/a", false},
        GlobCase{"*/a", "/a", false}));

class TextGlob : public testing::TestWithParam<GlobCase> {};

TEST_P(TextGlob, MatchesTheWholeTextCaseSensitively) {
  EXPECT_EQ(textGlobMatches(GetParam().pattern, GetParam().subject), GetParam().matches);
}

// Unlike the path rules, "*" here also matches empty text and runs across "/" characters. "main"
// rejects "main2", so a match must cover the whole text, not just a prefix of it.
INSTANTIATE_TEST_SUITE_P(Rules, TextGlob,
                         testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
                                         GlobCase{"main", "main2", false}, GlobCase{"main", "", false},
                                         GlobCase{"m?in", "main", true}, GlobCase{"*", "", true},
                                         GlobCase{"https://*", "https://a.example/b/c", true},
                                         GlobCase{"https://*", "HTTPS://a.example", false},
                                         GlobCase{"https://*", "https:/", false},
                                         GlobCase{"mailto:*", "xmailto:a", false}));

// A component holding a separator character (a file name on a system where "\" is a plain letter)
// never passes for two components.
TEST(ComponentsMatch, NameHoldingASeparatorMatchesOnlyAnyDepth) {
  // The single component holds a backslash, as a name would on a system where that character is
  // not a separator.
  const std::vector<std::string_view> path{"png\\a.png"};
  const std::vector<std::string_view> pngBelow{"png", "**"};
  const std::vector<std::string_view> oneLevel{"*"};
  const std::vector<std::string_view> anyDepth{"**"};
  // "png" followed by "**" needs a first component equal to "png". The whole name "png\a.png" is
  // not equal to it, so this gives false.
  EXPECT_FALSE(componentsMatch(pngBelow, path));
  EXPECT_FALSE(componentsMatch(oneLevel, path));
  // "**" takes whole components without looking inside them, so the one odd name still matches.
  EXPECT_TRUE(componentsMatch(anyDepth, path));
}

// Each subject lacks the "b" that every pattern ends with. A matcher that backtracks over each
// star would try a huge number of splits before failing. The 200 ms bound holds only if the work
// grows about linearly with the input size.
TEST(GlobCost, StaysLinearOnAdversarialPatterns) {
  const std::string oneLongName(10'000, 'a');
  std::string manyComponents;
  // 5,000 components of "a", which gives the "**" segments thousands of places to start.
  for (int i = 0; i < 5'000; ++i) manyComponents += "a/";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pathGlobMatches("*a*a*a*a*b", oneLongName));
  // Two "**" segments, each followed by a star-heavy component, test backtracking across
  // components as well as within a single name.
  EXPECT_FALSE(pathGlobMatches("**/*a*a*a*a*b/**/*a*a*b", manyComponents));
  EXPECT_FALSE(textGlobMatches("*a*a*a*a*b", oneLongName));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // This is wall-clock time, so it covers all three calls together, not each one.
  EXPECT_LT(elapsed, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace shell
