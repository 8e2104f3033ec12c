#include "shell/core/access_check.h"

#include <gtest/gtest.h>

#include "lib/access_policy_config.h"
#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

const AccessPolicy policy = app::buildAccessPolicy();

// --- Call check ------------------------------------------------------------------------------------

class GrantedCommand : public testing::TestWithParam<const char*> {};

TEST_P(GrantedCommand, AdmittedFromMainOnly) {
  const std::string command = GetParam();
  const std::string refusal = "Command " + command + " not allowed by ACL";
  EXPECT_TRUE(checkCall(policy, command, "main", "main", true).ok());

  for (const char* label : {"settings", "Main", "main ", ""}) {
    Result<std::vector<GrantEntry>> other = checkCall(policy, command, label, "main", true);
    ASSERT_FALSE(other.ok()) << label;
    EXPECT_EQ(other.error(), refusal);
  }
  Result<std::vector<GrantEntry>> remote = checkCall(policy, command, "main", "main", false);
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error(), refusal);
}

INSTANTIATE_TEST_SUITE_P(Commands, GrantedCommand,
                         testing::Values("resolveResourceDir", "resolvePath", "readResourceText",
                                         "writeResourceText", "keepResourceFileAside", "windowOuterSize",
                                         "windowScaleFactor", "setWindowTitle", "showWindow", "openExternal",
                                         "setWindowSize"));

TEST(CallCheck, UnknownCommandIsRefused) {
  Result<std::vector<GrantEntry>> result = checkCall(policy, "removeFile", "main", "main", true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Command removeFile not allowed by ACL");
}

TEST(CallCheck, HandsOverEveryMatchingEntry) {
  Result<std::vector<GrantEntry>> read = checkCall(policy, "readResourceText", "main", "", true);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.value().size(), 2u);
  EXPECT_EQ(read.value()[0].scope, std::nullopt);
  EXPECT_EQ(read.value()[1].scope, 1);
}

TEST(CallCheck, DenialWinsOverGrant) {
  AccessPolicy denying = policy;
  denying.denials["showWindow"] = {{.localOnly = true, .windows = {"ma*"}, .webViews = {}, .scope = {}}};
  Result<std::vector<GrantEntry>> result = checkCall(denying, "showWindow", "main", "", true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Command showWindow not allowed by ACL");
  EXPECT_TRUE(checkCall(denying, "setWindowTitle", "main", "", true).ok());
}

// --- Path check ------------------------------------------------------------------------------------

struct PathCase {
  const char* label;
  const char* command;
  std::string path;     // "{res}" and "{tmp}" stand for the resource and the temporary folder
  bool withBase;        // the resource directory named as base directory
  std::string outcome;  // the admitted path, or the refusal text
  bool admitted;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.label; }

class PathCheck : public testing::TestWithParam<PathCase> {
 protected:
  PathCheck() {
    temp.write("res/viewer.sav", "{}");
    temp.write("res/a/b/c.txt", "deep");
    temp.write("outside/secret.txt", "secret");
    temp.link("res/link-out.txt", temp.path() / "outside/secret.txt");
    temp.link("res/linked", temp.path() / "outside");
  }
  fs::path res() const { return temp.path() / "res"; }

  std::string expand(std::string text) const {
    for (auto [name, value] : {std::pair{"{res}", res()}, std::pair{"{tmp}", temp.path()}}) {
      for (std::size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, std::string_view(name).size(), value.string());
    }
    return text;
  }

  Result<fs::path> check(const char* command, const std::string& path, bool withBase) const {
    Result<std::vector<GrantEntry>> granted = checkCall(policy, command, "main", "", true);
    EXPECT_TRUE(granted.ok());
    const ResolvedPathScope scope = resolvePathScope(combinedScope(policy, granted.value()), res());
    return checkPath(path, withBase ? std::optional(res()) : std::nullopt, scope);
  }

  testing_support::TempFolder temp;
};

TEST_P(PathCheck, AdmitsOrRefusesWithTheText) {
  const PathCase& c = GetParam();
  Result<fs::path> result = check(c.command, expand(c.path), c.withBase);
  if (c.admitted) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), fs::path(expand(c.outcome)));
  } else {
    ASSERT_FALSE(result.ok()) << result.value();
    EXPECT_EQ(result.error(), expand(c.outcome));
  }
}

const std::string unsafe = ": rewrite the path without \"..\" components";

INSTANTIATE_TEST_SUITE_P(
    Cases, PathCheck,
    testing::Values(
        PathCase{"settings read", "readResourceText", "viewer.sav", true, "{res}/viewer.sav", true},
        PathCase{"settings write", "writeResourceText", "viewer.sav", true, "{res}/viewer.sav", true},
        PathCase{"two folders down", "readResourceText", "a/b/c.txt", true, "{res}/a/b/c.txt", true},
        PathCase{"case variant", "readResourceText", "VIEWER.SAV", true, "{res}/VIEWER.SAV", true},
        PathCase{"case variant below the folder", "readResourceText", "{res}/A/B/C.TXT", false,
                 "{res}/A/B/C.TXT", true},
        PathCase{"backslashes", "readResourceText", "a\\b\\c.txt", true, "{res}/a/b/c.txt", true},
        PathCase{"absolute with a backslash", "readResourceText", "{res}\\viewer.sav", false,
                 "{res}/viewer.sav", true},
        PathCase{"not yet existing file", "writeResourceText", "new.sav", true, "{res}/new.sav", true},
        PathCase{"the resource directory itself", "readResourceText", "", true, "{res}", true},
        PathCase{"file URL", "readResourceText", "file://{res}/viewer.sav", false, "{res}/viewer.sav", true},
        PathCase{"drive letter is a plain name", "readResourceText", "C:/x.sav", true, "{res}/C:/x.sav",
                 true},
        PathCase{"outside", "readResourceText", "{tmp}/outside/secret.txt", false,
                 "forbidden path: {tmp}/outside/secret.txt", false},
        PathCase{"write outside", "writeResourceText", "{tmp}/new.sav", false,
                 "forbidden path: {tmp}/new.sav", false},
        PathCase{"parent step that stays inside", "readResourceText", "a/../viewer.sav", true,
                 "unsafe path a/../viewer.sav" + unsafe, false},
        PathCase{"parent step with backslashes", "readResourceText", "a\\..\\viewer.sav", true,
                 "unsafe path a\\..\\viewer.sav" + unsafe, false},
        PathCase{"parent step in an absolute path", "readResourceText", "{res}/a/../viewer.sav", false,
                 "unsafe path {res}/a/../viewer.sav" + unsafe, false},
        PathCase{"parent step in a file URL", "readResourceText", "file://{res}/a/%2e%2e/viewer.sav", false,
                 "unsafe path file://{res}/a/%2e%2e/viewer.sav" + unsafe, false},
        // The operation acts on the link itself and never follows it.
        PathCase{"link to a file outside", "readResourceText", "link-out.txt", true, "{res}/link-out.txt",
                 true},
        PathCase{"linked folder", "readResourceText", "linked/secret.txt", true,
                 "forbidden path: {res}/linked/secret.txt", false},
        PathCase{"file URL of another host", "readResourceText", "file://server/share/viewer.sav", false,
                 "forbidden path: file://server/share/viewer.sav", false},
        PathCase{"relative without a base directory", "readResourceText", "viewer.sav", false,
                 "forbidden path: viewer.sav", false},
        PathCase{"case variant of the resource directory names another folder", "readResourceText",
                 "{tmp}/RES/viewer.sav", false, "forbidden path: {tmp}/RES/viewer.sav", false},
        PathCase{"sibling sharing a prefix", "readResourceText", "{res}X/viewer.sav", false,
                 "forbidden path: {res}X/viewer.sav", false},
        PathCase{"NUL byte", "readResourceText", std::string("viewer.sav\0.png", 15), true,
                 "unsafe path: a path must not hold a NUL byte", false}));

TEST_F(PathCheck, GrantScopeAloneAdmitsOnlyDirectEntries) {
  const ResolvedPathScope readGroup = resolvePathScope(policy.grantScopes.at(1), res());
  EXPECT_TRUE(checkPath("viewer.sav", res(), readGroup).ok());
  EXPECT_FALSE(checkPath("a/b/c.txt", res(), readGroup).ok());
}

// "\" is a character of a Linux name: below a resource directory whose own path holds one, a path
// that begins with that path names the directory as the system does, and "\" after it is a separator.
TEST(PathCheckBelowABackslash, TakesTheResourceDirectoryAsTheSystemNamesIt) {
  testing_support::TempFolder temp;
  const fs::path res = temp.path() / "a\\b/res";
  temp.write("a\\b/res/viewer.sav", "{}");
  temp.write("a/b/res/viewer.sav", "{}");
  const ResolvedPathScope scope = resolvePathScope(policy.fileAccessScope, res);
  struct {
    std::string path;
    std::optional<fs::path> base;
    std::string outcome;  // the path admitted, or the refusal
  } cases[] = {
      {"viewer.sav", res, (res / "viewer.sav").string()},
      {"png\\a.png", res, (res / "png/a.png").string()},
      {(res / "viewer.sav").string(), std::nullopt, (res / "viewer.sav").string()},
      {res.string() + "\\png\\a.png", std::nullopt, (res / "png/a.png").string()},
      {(temp.path() / "a/b/res/viewer.sav").string(), std::nullopt,
       "forbidden path: " + (temp.path() / "a/b/res/viewer.sav").string()},
  };
  for (const auto& c : cases) {
    Result<fs::path> checked = checkPath(c.path, c.base, scope);
    EXPECT_EQ(checked ? checked.value().string() : checked.error(), c.outcome) << c.path;
  }
}

// --- URL check -------------------------------------------------------------------------------------

struct UrlCase {
  std::string url;
  std::optional<std::string> program;
  std::string outcome;  // the URL handed to the opener, or the refusal text
  bool admitted;
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << testing::PrintToString(c.url); }

class UrlCheck : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlCheck, OpensOnlyTheFourSchemes) {
  const UrlCase& c = GetParam();
  Result<std::string> result = checkUrl(
      policy.linkOpenerScope, c.url, c.program ? std::optional<std::string_view>(*c.program) : std::nullopt);
  if (c.admitted) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), c.outcome);
  } else {
    ASSERT_FALSE(result.ok()) << result.value();
    EXPECT_EQ(result.error(), c.outcome);
  }
}

UrlCase refused(std::string url) { return {url, std::nullopt, "Not allowed to open url " + url, false}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlCheck,
    testing::Values(
        UrlCase{"https://example.com/a?b=c#d", {}, "https://example.com/a?b=c#d", true},
        UrlCase{"http://example.com/", {}, "http://example.com/", true},
        UrlCase{"mailto:someone@example.com", {}, "mailto:someone@example.com", true},
        UrlCase{"tel:+81-3-1234-5678", {}, "tel:+81-3-1234-5678", true},
        // Handed over as re-serialised: a raw byte outside ASCII goes out escaped.
        UrlCase{"https://example.com/\xe3\x81\x82", {}, "https://example.com/%E3%81%82", true},
        UrlCase{"https://example.com/", "firefox",
                "Not allowed to open url https://example.com/ with firefox", false},
        refused(""), refused("file:///etc/passwd"), refused("file://host/share"),
        refused("HTTPS://example.com/"), refused("Http://example.com/"), refused("javascript:alert(1)"),
        refused("data:text/html,<b>x</b>"), refused("smb://host/share"),
        refused("viewer://localhost/index.html"), refused("viewer-asset://localhost/%2Fetc%2Fpasswd"),
        refused("https://exa mple.com/"), refused("https://example.com/\r\nx"),
        refused("https://example.com/%zz"), refused(std::string("https://example.com/\0.exe", 25)),
        // The host's escapes are decoded when the URL is re-serialised: what would come out
        // holding controls or spaces is refused; elsewhere escapes stay escaped.
        refused("https://evil.org%0a%0dX-Injected"), refused("https://a%20--new-window%20file:/etc/passwd/"),
        refused("https://ex%09ample.com/"), refused("https://a%7fb/"), refused("http://a%00b/"),
        UrlCase{"https://example.com/a%0a%0db%20c", {}, "https://example.com/a%0A%0Db%20c", true},
        UrlCase{"https://us%0aer:p%20w@example.com/", {}, "https://us%0Aer:p%20w@example.com/", true},
        UrlCase{"https://example.com/?q=%0d%0a#%20", {}, "https://example.com/?q=%0D%0A#%20", true},
        UrlCase{"mailto:a%20b@example.com", {}, "mailto:a%20b@example.com", true}));

}  // namespace
}  // namespace shell
