#include "shell/core/crash_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct EndsCase {
  const char* what;
  std::vector<milliseconds> ends;  // since the clock's epoch
  std::vector<bool> reloads;
};

void PrintTo(const EndsCase& c, std::ostream* out) { *out << c.what; }

class CrashGuardEnds : public testing::TestWithParam<EndsCase> {};

TEST_P(CrashGuardEnds, ReloadsUnlessTheLastEndIsWithinAMinute) {
  steady_clock::time_point now;
  CrashGuard guard([&] { return now; });
  std::vector<bool> reloads;
  for (milliseconds end : GetParam().ends) {
    now = steady_clock::time_point(end);
    reloads.push_back(guard.mayReload());
  }
  EXPECT_EQ(reloads, GetParam().reloads);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CrashGuardEnds,
    testing::Values(
        // At the clock's epoch, as a clock that counts from the start of the process reads at once.
        EndsCase{"a first end at the clock's epoch", {milliseconds(0)}, {true}},
        EndsCase{"a second end at once", {milliseconds(5000), milliseconds(5000)}, {true, false}},
        EndsCase{
            "a second end just within a minute", {milliseconds(5000), milliseconds(64999)}, {true, false}},
        EndsCase{"a second end a minute on", {milliseconds(5000), milliseconds(65000)}, {true, true}},
        // A minute from the last end, not the first: the page came back and ended again too soon.
        EndsCase{"a third end soon after the second",
                 {milliseconds(0), milliseconds(70000), milliseconds(100000)},
                 {true, true, false}},
        EndsCase{"ends a minute and more apart",
                 {milliseconds(0), milliseconds(61000), milliseconds(122000), milliseconds(183000)},
                 {true, true, true, true}}));

}  // namespace
}  // namespace shell
