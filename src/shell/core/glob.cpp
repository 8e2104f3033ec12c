/*
 * Matches globs, '*' any run and '?' one place, through one linear wildcardMatch: on one name,
 * folding ASCII case; on paths split into components, where "**" spans any number of them; and on
 * plain text, case-sensitive.
 */
#include "shell/core/glob.h"

#include <optional>

namespace shell {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Greedy matching with a return to the last star only: at most pattern x subject steps, never the
// exponential backtracking of a recursive matcher. Serves characters and path components alike.
template <class IsStar, class MatchesOne>
bool wildcardMatch(std::size_t patternSize, std::size_t subjectSize, IsStar isStar, MatchesOne matchesOne) {
  std::size_t p = 0;
  std::size_t s = 0;
  std::optional<std::size_t> lastStar;
  std::size_t starCovers = 0;
  // Trace "a*c" on "abc": 'a' matches, the star is noted with starCovers 1, 'c' misses 'b', so the
  // star takes 'b' and matching resumes at s 2, where 'c' matches; p ends at 3, a match.
  while (s < subjectSize) {
    if (p < patternSize && isStar(p)) {
      lastStar = p++;
      starCovers = s;
    } else if (p < patternSize && matchesOne(p, s)) {
      ++p;
      ++s;
    } else if (lastStar) {
      p = *lastStar + 1;
      s = ++starCovers;
    } else {
      return false;
    }
  }
  while (p < patternSize && isStar(p)) ++p;
  return p == patternSize;
}

bool nameMatches(std::string_view pattern, std::string_view name) {
  // A single name never holds a separator, so such a subject never matches.
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return wildcardMatch(
      pattern.size(), name.size(), [&](std::size_t p) { return pattern[p] == '*'; },
      [&](std::size_t p, std::size_t s) {
        return pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[s]);
      });
}

enum class StepKind { name, anyName, anyDepth };

struct Step {
  StepKind kind;
  std::string_view name;
};

std::vector<Step> stepsOf(std::span<const std::string_view> pattern) {
  std::vector<Step> steps;
  for (std::string_view component : pattern) {
    steps.push_back({component == "**" ? StepKind::anyDepth : StepKind::name, component});
  }
  if (!steps.empty() && steps.back().kind == StepKind::anyDepth) {
    steps.insert(steps.end() - 1, {StepKind::anyName, {}});
  }
  return steps;
}

bool stepMatches(const Step& step, std::string_view component) {
  // The empty component is the root marker: only an empty pattern component names it.
  if (component.empty()) return step.kind == StepKind::name && step.name.empty();
  return step.kind == StepKind::anyName || nameMatches(step.name, component);
}

}  // namespace

std::vector<std::string_view> pathComponents(std::string_view path) {
  std::vector<std::string_view> components;
  if (!path.empty() && isSeparator(path.front())) components.emplace_back();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    // Empty runs between separators are dropped, so "a//b\c" gives ["a", "b", "c"].
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool componentsMatch(std::span<const std::string_view> pattern, std::span<const std::string_view> path) {
  const std::vector<Step> steps = stepsOf(pattern);
  return wildcardMatch(
      steps.size(), path.size(), [&](std::size_t p) { return steps[p].kind == StepKind::anyDepth; },
      [&](std::size_t p, std::size_t s) { return stepMatches(steps[p], path[s]); });
}

bool pathGlobMatches(std::string_view pattern, std::string_view path) {
  const std::vector<std::string_view> patternParts = pathComponents(pattern);
  const std::vector<std::string_view> pathParts = pathComponents(path);
  return componentsMatch(patternParts, pathParts);
}

// Case-sensitive, and '*' spans separators too, so "*.txt" matches "a/b.txt".
bool textGlobMatches(std::string_view pattern, std::string_view text) {
  return wildcardMatch(
      pattern.size(), text.size(), [&](std::size_t p) { return pattern[p] == '*'; },
      [&](std::size_t p, std::size_t s) { return pattern[p] == '?' || pattern[p] == text[s]; });
}

}  // namespace shell
