/*
 * Checks that openRegularFile, given a RootDirectory opened on a temporary folder, opens a plain
 * file named directly and returns a FileBody that readAt reads by offset and length. It also
 * checks that links, folders, pipes and missing names are refused, each with its own errno.
 */
#include "shell/core/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.h"

namespace shell {
namespace {

TEST(OpenRegularFile, OpensOnlyARegularFileNamedDirectly) {
  testing_support::TempFolder temp;
  const auto file = temp.write("a.png", "12345");
  temp.link("link.png", file);
  std::filesystem::create_directory(temp.path() / "folder");
  // A named pipe stands for a file that is neither regular nor a folder; the expected code for it
  // is EPERM.
  mkfifo((temp.path() / "pipe.png").c_str(), 0600);
  const std::shared_ptr<const RootDirectory> root = RootDirectory::open(temp.path());

  std::variant<FileBody, int> opened = openRegularFile(*root, file);
  ASSERT_TRUE(std::holds_alternative<FileBody>(opened));
  EXPECT_EQ(std::get<FileBody>(opened).size(), 5u);
  using Read = std::variant<std::vector<std::uint8_t>, int>;
  EXPECT_EQ(readAt(std::get<FileBody>(opened), 1, 3), Read(std::vector<std::uint8_t>{'2', '3', '4'}));
  // A read past the end is cut short: offset 4 with length 100 on five bytes yields only "5".
  EXPECT_EQ(readAt(std::get<FileBody>(opened), 4, 100), Read(std::vector<std::uint8_t>{'5'}));

  // A link, even to a file that would pass, stays shut: a file swapped for a link after its check
  // is never followed.
  const std::pair<const char*, int> refusals[] = {
      {"link.png", ELOOP}, {"folder", EISDIR}, {"pipe.png", EPERM}, {"missing.png", ENOENT}};
  for (auto [name, code] : refusals) {
    std::variant<FileBody, int> refused = openRegularFile(*root, temp.path() / name);
    ASSERT_TRUE(std::holds_alternative<int>(refused)) << name;
    EXPECT_EQ(std::get<int>(refused), code) << name;
  }
}

}  // namespace
}  // namespace shell
