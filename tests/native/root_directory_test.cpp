/*
 * Tests RootDirectory, which holds the canonical path of a folder and opens paths below it. The
 * parameterised suite runs each case both ways listed in ways: through openBelow directly, and
 * through openOneByOne from a handle on the root itself. It expects the same errno or the same
 * content from each. The other tests check that a root given through a link is made canonical,
 * that paths elsewhere fail with EXDEV, and that a root whose folder is missing answers every open
 * with the error it got.
 */
#include "shell/core/root_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>

#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Both ways of opening below the root: openat2 where the kernel has it, and the walk that stands in
// for it elsewhere. They must refuse the same things for the same reasons.
using OpenBelow = std::function<Opened(const RootDirectory&, const fs::path&, int)>;

struct Way {
  const char* name;
  OpenBelow open;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

const Way ways[] = {
    {"openat2",
     [](const RootDirectory& root, const fs::path& path, int flags) { return root.openBelow(path, flags); }},
    {"one by one",
     [](const RootDirectory& root, const fs::path& path, int flags) {
       // O_PATH | O_DIRECTORY opens the root only as a handle to walk from. openOneByOne then gets
       // the path relative to the root, so res/png/a.png becomes png/a.png.
       Opened folder = root.openBelow(root.path(), O_PATH | O_DIRECTORY);
       return openOneByOne(std::get<UniqueFd>(folder).get(), path.lexically_relative(root.path()), flags);
     }},
};

class RootDirectoryOpen : public testing::TestWithParam<Way> {
 protected:
  RootDirectoryOpen() {
    temp.write("res/png/a.png", "inside");
    temp.write("outside/a.png", "outside");
    temp.link("res/linked", temp.path() / "outside");
    temp.link("res/inner", "png");
    temp.link("res/png/inner.png", "a.png");
  }
  fs::path res() const { return temp.path() / "res"; }

  // The errno of the open, or 0 with the first bytes of what it opened.
  std::pair<int, std::string> open(const fs::path& below, int flags = O_RDONLY) const {
    // Each call builds its own RootDirectory on res and passes the absolute path below it.
    Opened opened = GetParam().open(*RootDirectory::open(res()), res() / below, flags);
    if (const int* code = std::get_if<int>(&opened)) return {*code, ""};
    char bytes[16] = {};
    ssize_t count = ::read(std::get<UniqueFd>(opened).get(), bytes, sizeof bytes);
    // At most 16 bytes are read, which covers every expected content here. On a directory the read
    // fails, so the content comes back empty.
    return {0, count > 0 ? std::string(bytes, static_cast<std::size_t>(count)) : ""};
  }

  testing_support::TempFolder temp;
};

TEST_P(RootDirectoryOpen, FollowsNoLinkOnTheWay) {
  struct Case {
    const char* below;
    int flags;
    int code;
    const char* content;
  } cases[] = {
      {"png/a.png", O_RDONLY, 0, "inside"},
      {"png", O_RDONLY | O_DIRECTORY, 0, ""},
      {"", O_RDONLY | O_DIRECTORY, 0, ""},
      {"png/missing.png", O_RDONLY, ENOENT, ""},
      {"png/a.png/x", O_RDONLY, ENOTDIR, ""},
      // Links are refused wherever they stand, even one that stays inside.
      {"linked/a.png", O_RDONLY, ELOOP, ""},
      {"inner/a.png", O_RDONLY, ELOOP, ""},
      {"png/inner.png", O_RDONLY, ELOOP, ""},
      {"linked", O_RDONLY | O_DIRECTORY, ELOOP, ""},
      {"../outside/a.png", O_RDONLY, EXDEV, ""},
  };
  // An empty below names the root folder itself. "../outside/a.png" leaves the root, and both ways
  // must refuse it with EXDEV rather than follow it.
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.below, c.flags), std::pair(c.code, std::string(c.content))) << c.below;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, RootDirectoryOpen, testing::ValuesIn(ways));

TEST(RootDirectory, OpensOnlyBelowItsCanonicalPath) {
  testing_support::TempFolder temp;
  temp.write("res/viewer.sav", "{}");
  temp.write("resX/viewer.sav", "{}");
  const fs::path alias = temp.link("alias", temp.path() / "res");
  const std::shared_ptr<const RootDirectory> root = RootDirectory::open(alias);
  EXPECT_EQ(root->path(), temp.path() / "res");
  EXPECT_TRUE(std::holds_alternative<UniqueFd>(root->openBelow(temp.path() / "res/viewer.sav", O_RDONLY)));
  // alias/viewer.sav reaches a file inside res, yet it is refused because paths are compared with
  // the canonical root and not through their targets. resX only shares a prefix with res.
  for (const fs::path& elsewhere : {temp.path() / "resX/viewer.sav", alias / "viewer.sav", fs::path("/")}) {
    Opened opened = root->openBelow(elsewhere, O_RDONLY);
    ASSERT_TRUE(std::holds_alternative<int>(opened)) << elsewhere;
    EXPECT_EQ(std::get<int>(opened), EXDEV) << elsewhere;
  }
}

TEST(RootDirectory, AFolderThatCannotBeOpenedRefusesEveryOpenWithItsError) {
  testing_support::TempFolder temp;
  // Opening the missing folder does not fail here; the error is kept and returned by each later
  // open.
  const std::shared_ptr<const RootDirectory> root = RootDirectory::open(temp.path() / "missing");
  Opened opened = root->openBelow(temp.path() / "missing/viewer.sav", O_RDONLY);
  ASSERT_TRUE(std::holds_alternative<int>(opened));
  EXPECT_EQ(std::get<int>(opened), ENOENT);
}

}  // namespace
}  // namespace shell
