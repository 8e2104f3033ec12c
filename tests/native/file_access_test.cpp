#include "shell/core/file_access.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

const PathScope fileAccessScope{.allow = {"*", "", "**"}, .deny = {}};

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct SegmentsCase {
  std::vector<std::string> segments;
  std::string resolved;  // empty: an error
};

void PrintTo(const SegmentsCase& c, std::ostream* out) { *out << testing::PrintToString(c.segments); }

class ResolvePath : public testing::TestWithParam<SegmentsCase> {};

TEST_P(ResolvePath, JoinsAndNormalisesLexically) {
  Result<std::string> result = resolvePath(GetParam().segments);
  if (GetParam().resolved.empty()) {
    EXPECT_FALSE(result.ok());
  } else {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), GetParam().resolved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePath,
    testing::Values(SegmentsCase{{"/app", "./png/r20200101.png"}, "/app/png/r20200101.png"},
                    SegmentsCase{{"/app/", "./viewerData/r1_a.png"}, "/app/viewerData/r1_a.png"},
                    SegmentsCase{{"/app", "png", "..", "viewer.sav"}, "/app/viewer.sav"},
                    SegmentsCase{{"/app", "png\\a.png"}, "/app/png/a.png"},
                    SegmentsCase{{"/app", "/other", "x"}, "/other/x"},
                    SegmentsCase{{"/app/png/"}, "/app/png"}, SegmentsCase{{"/.."}, "/"},
                    SegmentsCase{{"app", "png"}, ""}, SegmentsCase{{}, ""}));

TEST(BaseDirectory, OnlyTheResourceDirectoryIsKnown) {
  Result<fs::path> resource = resolveBaseDirectory("resource", "/app");
  ASSERT_TRUE(resource.ok());
  EXPECT_EQ(resource.value(), fs::path("/app"));
  Result<fs::path> home = resolveBaseDirectory("home", "/app");
  ASSERT_FALSE(home.ok());
  EXPECT_EQ(home.error(), "unknown base directory: home");
}

class FileAccess : public testing::Test {
 protected:
  fs::path res() const { return temp.path() / "res"; }
  ResolvedPathScope scope() const { return resolvePathScope(fileAccessScope, res()); }

  testing_support::TempFolder temp;
};

TEST_F(FileAccess, ReadsTheWholeFile) {
  const std::string content("{\"soundMode\":2}\0tail", 20);
  temp.write("res/viewer.sav", content);
  Result<std::vector<std::uint8_t>> read = readWholeFile("viewer.sav", res(), scope());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), bytesOf(content));
}

TEST_F(FileAccess, ReadFailuresCarryATextThePageCanLog) {
  temp.write("res/sub/file.txt", "x");
  temp.write("outside.txt", "secret");
  struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"viewer.sav", "failed to open file at path: " + (res() / "viewer.sav").string() +
                         " with error: No such file or directory"},
      {"sub", "failed to open file at path: " + (res() / "sub").string() + " with error: Is a directory"},
      {"../outside.txt", "unsafe path ../outside.txt: rewrite the path without \"..\" components"},
  };
  for (const auto& c : cases) {
    Result<std::vector<std::uint8_t>> read = readWholeFile(c.path, res(), scope());
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), c.error);
  }
  Result<std::vector<std::uint8_t>> outside =
      readWholeFile((temp.path() / "outside.txt").string(), res(), scope());
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "forbidden path: " + (temp.path() / "outside.txt").string());
}

TEST_F(FileAccess, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  temp.write("res/viewer.sav", std::string(4096, 'o'));
  ASSERT_TRUE(writeWholeFile("viewer.sav", res(), scope(), bytesOf("{\"soundMode\":1}")).ok());
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "{\"soundMode\":1}");
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(res()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"viewer.sav"});
}

TEST_F(FileAccess, WriteCreatesANewFileDirectlyInTheResourceDirectory) {
  fs::create_directories(res());
  ASSERT_TRUE(writeWholeFile("viewer.sav", res(), scope(), bytesOf("new")).ok());
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "new");
}

TEST_F(FileAccess, RefusedWriteTouchesNoFile) {
  fs::create_directories(res());
  const fs::path outside = temp.path() / "outside.sav";
  Status status = writeWholeFile(outside.string(), res(), scope(), bytesOf("x"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));
}

// Root ignores folder permissions; a thread that gives up the override sees them like any user.
void withoutPermissionOverride(const std::function<void()>& body) {
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    syscall(SYS_capget, &header, data);
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[capability / 32].effective &= ~(1u << (capability % 32));
    }
    syscall(SYS_capset, &header, data);
    body();
  }).join();
}

TEST_F(FileAccess, ReadOnlyFolderKeepsTheOldFileAndReportsTheFailure) {
  temp.write("res/viewer.sav", "old");
  fs::permissions(res(), fs::perms::owner_read | fs::perms::owner_exec);
  Status status = success();
  withoutPermissionOverride([&] { status = writeWholeFile("viewer.sav", res(), scope(), bytesOf("new")); });
  fs::permissions(res(), fs::perms::owner_all);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().starts_with("failed to write file at path: " + (res() / "viewer.sav").string()))
      << status.error();
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(res()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace shell
