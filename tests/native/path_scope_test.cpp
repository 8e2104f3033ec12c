/*
 * Checks which absolute paths a PathScope admits once resolvePathScope has tied its allow and deny
 * patterns to a resource directory. ScopeFixture builds the same tree for every test: a res folder
 * with files, sibling names that share a prefix with its folders, and symbolic links pointing
 * inside, outside and nowhere. Each case writes its path with "@" for the resource directory, and
 * pathOf puts the real folder in its place before scopeAdmits, admittedPath or admittedEntry is
 * asked. The cases expect a link to be judged by its canonical target, except by admittedEntry,
 * which keeps a final link as the link itself.
 */
#include "shell/core/path_scope.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The cases expect only what lies below png or viewerData to pass: neither folder itself nor the
// resource directory.
const PathScope assetScope{.allow = {"png/**", "viewerData/**"}, .deny = {}};
// The "*", empty and "**" patterns together are expected to admit the resource directory itself,
// its direct files and deep files, and nothing above it.
const PathScope fileAccessScope{.allow = {"*", "", "**"}, .deny = {}};

// A resource directory beside a folder that is outside it, with links from one into the other.
class ScopeFixture : public testing::Test {
 protected:
  ScopeFixture() {
    temp.write("res/png/a.png", "png");
    temp.write("res/viewerData/x/y/b.png", "layer");
    temp.write("res/viewer.sav", "{}");
    temp.write("res/pngX/a.png", "png");
    temp.write("res/png-evil/a.png", "png");
    temp.write("resX/png/a.png", "png");
    temp.write("outside/secret.png", "secret");
    temp.write("outside/dir/c.png", "secret");
    // The target is absolute, so out.png leads out of res; the cases expect it refused although
    // its own name lies below png.
    temp.link("res/png/out.png", temp.path() / "outside/secret.png");
    temp.link("res/png/linked", temp.path() / "outside/dir");
    // The target is relative and resolved from res/png, so sav.png leads to res/viewer.sav, which
    // is outside png but inside res.
    temp.link("res/png/sav.png", "../viewer.sav");
    // The target does not exist, yet the case expects a refusal, so a dangling link is judged by
    // where it points and not taken as a missing file.
    temp.link("res/png/dangling.png", temp.path() / "outside/none.png");
    temp.link("res/png/inner.png", "a.png");
  }
  fs::path res() const { return temp.path() / "res"; }
  // The case's path with its "@" read as the resource directory.
  fs::path pathOf(const char* text) const {
    std::string path = text;
    // Only the first "@" is replaced: for "@X/png/a.png" the result is the resource directory
    // followed by X, which is the sibling folder resX.
    if (std::size_t at = path.find('@'); at != std::string::npos) path.replace(at, 1, res().string());
    return path;
  }

  testing_support::TempFolder temp;
};

struct ScopeCase {
  const char* label;
  const char* path;  // "@" stands for the resource directory
  // Whether scopeAdmits is expected to pass the path.
  bool admitted;
};

// Names each instantiated case by its label in the test output.
void PrintTo(const ScopeCase& c, std::ostream* out) { *out << c.label; }

class AssetScope : public ScopeFixture, public testing::WithParamInterface<ScopeCase> {};

TEST_P(AssetScope, AdmitsOnlyWhatLiesBelowItsFolders) {
  EXPECT_EQ(scopeAdmits(resolvePathScope(assetScope, res()), pathOf(GetParam().path)), GetParam().admitted);
}

// "@/PNG/A.PNG" passes although no PNG folder exists, so the pattern is expected to match without
// regard to case. "@/png/linked/../secret.png" must fail because the parent step is taken after
// following linked, which lands in outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetScope,
    testing::Values(ScopeCase{"base image", "@/png/a.png", true},
                    ScopeCase{"layer two folders down", "@/viewerData/x/y/b.png", true},
                    ScopeCase{"missing file taken unchanged", "@/png/missing.png", true},
                    ScopeCase{"case variant below the folder", "@/PNG/A.PNG", true},
                    ScopeCase{"link to a file inside png", "@/png/inner.png", true},
                    ScopeCase{"settings file", "@/viewer.sav", false},
                    ScopeCase{"the folder itself", "@/png", false},
                    ScopeCase{"resource directory", "@", false},
                    ScopeCase{"prefix of a name", "@/pngX/a.png", false},
                    ScopeCase{"name with a dash", "@/png-evil/a.png", false},
                    ScopeCase{"sibling folder sharing a prefix", "@X/png/a.png", false},
                    ScopeCase{"link to a file outside", "@/png/out.png", false},
                    ScopeCase{"linked folder", "@/png/linked/c.png", false},
                    ScopeCase{"link out of png to the settings", "@/png/sav.png", false},
                    ScopeCase{"dangling link pointing outside", "@/png/dangling.png", false},
                    ScopeCase{"parent step resolved on disk", "@/png/linked/../secret.png", false},
                    ScopeCase{"backslash is a letter of a name here", "@/png\\..\\viewer.sav", false}));

class FileAccessScope : public ScopeFixture, public testing::WithParamInterface<ScopeCase> {};

TEST_P(FileAccessScope, AdmitsTheResourceDirectoryAndEverythingBelow) {
  EXPECT_EQ(scopeAdmits(resolvePathScope(fileAccessScope, res()), pathOf(GetParam().path)),
            GetParam().admitted);
}

// "**" admits everything below res, yet "@/../RES/viewer.sav" is refused, because the case of the
// resource directory's own name counts here. A relative path is refused outright.
INSTANTIATE_TEST_SUITE_P(Cases, FileAccessScope,
                         testing::Values(ScopeCase{"resource directory", "@", true},
                                         ScopeCase{"settings file", "@/viewer.sav", true},
                                         ScopeCase{"new file", "@/new.sav", true},
                                         ScopeCase{"deep file", "@/viewerData/x/y/b.png", true},
                                         ScopeCase{"case variant of the resource directory names another "
                                                   "folder here",
                                                   "@/../RES/viewer.sav", false},
                                         ScopeCase{"parent folder", "@/..", false},
                                         ScopeCase{"link to a file outside", "@/png/out.png", false},
                                         ScopeCase{"relative path", "viewer.sav", false}));

TEST_F(ScopeFixture, DenyPatternsWinOverAllowPatterns) {
  // Both patterns match viewer.sav, and the refusal shows that deny takes precedence. The
  // upper-case name shows that deny patterns ignore case too.
  const ResolvedPathScope scope = resolvePathScope({.allow = {"**"}, .deny = {"*.sav"}}, res());
  EXPECT_FALSE(scopeAdmits(scope, res() / "viewer.sav"));
  EXPECT_FALSE(scopeAdmits(scope, res() / "VIEWER.SAV"));
  EXPECT_TRUE(scopeAdmits(scope, res() / "png/a.png"));
}

TEST_F(ScopeFixture, ResourceDirectoryReachedThroughALinkIsComparedCanonically) {
  // alias is a link to res, so resolvePathScope is given a path whose canonical form differs from
  // it.
  const fs::path alias = temp.link("alias", res());
  const ResolvedPathScope scope = resolvePathScope(assetScope, alias);
  // The root is kept by its canonical path, so paths through the alias and paths straight to res
  // both fall under it.
  EXPECT_EQ(scope.root->path(), res());
  EXPECT_TRUE(scopeAdmits(scope, alias / "png/a.png"));
  EXPECT_TRUE(scopeAdmits(scope, res() / "png/a.png"));
}

TEST_F(ScopeFixture, AdmittedPathIsTheCanonicalTarget) {
  const ResolvedPathScope scope = resolvePathScope(assetScope, res());
  // The link inner.png comes back as its target a.png. A file not on disk comes back with its "."
  // step removed.
  EXPECT_EQ(admittedPath(scope, res() / "png/inner.png"), res() / "png/a.png");
  EXPECT_EQ(admittedPath(scope, res() / "png/./new.png"), res() / "png/new.png");
}

// An operation on the entry itself tests a final link as the link: it is never followed.
TEST_F(ScopeFixture, AdmittedEntryIsTheLinkItselfInItsCanonicalFolder) {
  // alias exists only so that one case reaches viewer.sav through a link in a folder step, which
  // admittedEntry is expected to resolve.
  temp.link("alias", res());
  const ResolvedPathScope scope = resolvePathScope(fileAccessScope, res());
  struct {
    fs::path path;
    // std::nullopt where the entry is expected to be refused.
    std::optional<fs::path> admitted;
  } cases[] = {
      {res() / "png/out.png", res() / "png/out.png"},
      {res() / "png/dangling.png", res() / "png/dangling.png"},
      {res() / "png/linked", res() / "png/linked"},
      {res() / "png/linked/", res() / "png/linked"},
      {temp.path() / "alias/viewer.sav", res() / "viewer.sav"},
      {res() / "png/linked/c.png", std::nullopt},
      {res() / "png/linked/new.png", std::nullopt},
      {temp.path() / "outside/secret.png", std::nullopt},
  };
  // A trailing slash after linked still names the link itself. A path through linked into outside
  // is refused whether or not the file exists there.
  for (const auto& c : cases) EXPECT_EQ(admittedEntry(scope, c.path), c.admitted) << c.path;
}

}  // namespace
}  // namespace shell
