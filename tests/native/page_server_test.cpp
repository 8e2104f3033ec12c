// Requests at the page origin, answered from the real embedded table.
#include "shell/core/page_server.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "shell/core/asset_table.h"

namespace {

using shell::embeddedAssetTable;
using shell::servePage;

// A configured policy with no script-src, so any script-src in the header must come from servePage
// itself.
constexpr std::string_view configuredPolicy =
    "default-src 'self' viewer-call://localhost http://viewer-call.localhost; img-src 'self' blob: data:;";

// Turns the response's byte body into a string so it can be searched or hashed.
std::string bodyText(const shell::HttpResponse& response) {
  return {response.body.begin(), response.body.end()};
}

// Reads the start page straight from the embedded table, bypassing servePage, to inspect the built
// HTML.
std::string startPage() {
  auto bytes = embeddedAssetTable.lookup("/index.html");
  return {bytes->begin(), bytes->end()};
}

// Builds a Content-Security-Policy hash source: the SHA-256 digest (32 bytes), base64-encoded and
// wrapped as 'sha256-…'.
std::string sha256Source(const std::vector<std::uint8_t>& data) {
  g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, data.data(), data.size());
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_autofree gchar* base64 = g_base64_encode(digest, length);
  return "'sha256-" + std::string(base64) + "'";
}

// A requested path, the table key expected to answer it, and the Content-Type that key should be
// served with.
struct PageCase {
  const char* path;
  const char* servedKey;  // nullptr: the start page
  const char* contentType;
};

class PageServer : public ::testing::TestWithParam<PageCase> {};

// Every path, even an unknown one, must answer 200, with either the named asset or the start page.
TEST_P(PageServer, AnswersFromTheTableWithFallbackToTheStartPage) {
  const PageCase& c = GetParam();
  shell::HttpResponse response = servePage(embeddedAssetTable, configuredPolicy, c.path);
  EXPECT_EQ(response.status, 200);
  std::string key = c.servedKey ? c.servedKey : "/index.html";
  auto expected = embeddedAssetTable.lookup(key);
  ASSERT_TRUE(expected) << key;
  EXPECT_EQ(response.body, *expected);
  ASSERT_NE(response.header("Content-Type"), nullptr);
  EXPECT_EQ(*response.header("Content-Type"), c.contentType);
  ASSERT_NE(response.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "viewer://localhost");
  // The policy header is expected exactly when the served key ends in ".html", so scripts and
  // images carry none.
  EXPECT_EQ(response.header("Content-Security-Policy") != nullptr, key.ends_with(".html"));
}

// The cases cover escapes, trailing slashes and queries. "%69" and "%6a" decode to letters, so
// they reach real keys. A trailing "/" is dropped before lookup. A query or fragment, a bad escape
// like "%ZZ", a different letter case, or a missing file all fall back to the start page.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageServer,
    ::testing::Values(
        PageCase{"/", nullptr, "text/html"}, PageCase{"", nullptr, "text/html"},
        PageCase{"/index.html", nullptr, "text/html"}, PageCase{"/index.html/", nullptr, "text/html"},
        PageCase{"/%69ndex.html", nullptr, "text/html"}, PageCase{"/Index.html", nullptr, "text/html"},
        PageCase{"/bgm/x.ogg", nullptr, "text/html"}, PageCase{"/title.png", nullptr, "text/html"},
        PageCase{"/index.html?x=1#y", nullptr, "text/html"}, PageCase{"/%ZZ", nullptr, "text/html"},
        PageCase{"/lib/howler.js", "/lib/howler.js", "text/javascript"},
        PageCase{"/lib/howler.js/", "/lib/howler.js", "text/javascript"},
        PageCase{"/lib/%6aquery-3.6.0.min.js", "/lib/jquery-3.6.0.min.js", "text/javascript"},
        PageCase{"/image/ce_star.png", "/image/ce_star.png", "image/png"},
        PageCase{"/sound/se/click.ogg", "/sound/se/click.ogg", "audio/ogg"}));

TEST(PageServerPolicy, StartPageAllowsItsOwnOriginAndExactlyTheScriptHashes) {
  shell::HttpResponse response = servePage(embeddedAssetTable, configuredPolicy, "/");
  const std::string* policy = response.header("Content-Security-Policy");
  ASSERT_NE(policy, nullptr);
  EXPECT_NE(policy->find("default-src 'self' viewer-call://localhost http://viewer-call.localhost;"),
            std::string::npos);

  std::vector<std::string> scripts;
  // Collects script keys in table order, which is the order their hashes are expected to appear in
  // the header.
  for (const shell::AssetEntry& row : embeddedAssetTable.entries) {
    if (row.key.ends_with(".js")) scripts.emplace_back(row.key);
  }
  // Pins the table to exactly three scripts, so that a script added or dropped shows up here as a
  // failure.
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_TRUE(scripts[0].starts_with("/assets/index-"));
  EXPECT_EQ(scripts[1], "/lib/howler.js");
  EXPECT_EQ(scripts[2], "/lib/jquery-3.6.0.min.js");
  std::string expected = "script-src 'self'";
  for (const std::string& key : scripts) {
    std::string body = bodyText(servePage(embeddedAssetTable, configuredPolicy, key));
    // Hashes the body as servePage sends it, so the header must match the bytes the browser
    // actually receives.
    expected += " " + sha256Source({body.begin(), body.end()});
  }
  EXPECT_NE(policy->find(expected + ";"), std::string::npos) << *policy;
}

TEST(PageServerPolicy, ScriptSourcesJoinAConfiguredDirective) {
  std::vector<std::string_view> hashes = {"'sha256-a'", "'sha256-b'"};
  // Without a script-src, one is appended after the configured directives. An existing script-src
  // keeps its own sources, and 'self' plus the hashes are added after them. A missing final ";" is
  // added, and 'self' is not repeated when it is already present.
  EXPECT_EQ(shell::pagePolicy("default-src 'self';", hashes),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b';");
  EXPECT_EQ(shell::pagePolicy("script-src blob:; img-src data:", hashes),
            "script-src blob: 'self' 'sha256-a' 'sha256-b'; img-src data:;");
  EXPECT_EQ(shell::pagePolicy("script-src 'self'", {}), "script-src 'self';");
}

TEST(PageServerStartPage, IsTheBuiltPageLoadingItsScriptsByRelativeUrls) {
  std::string page = startPage();
  EXPECT_NE(page.find("<script src=\"./lib/jquery-3.6.0.min.js\"></script>"), std::string::npos);
  // jquery must come before howler in the page, so the order of the two script tags is checked
  // too.
  EXPECT_LT(page.find("./lib/jquery-3.6.0.min.js"), page.find("./lib/howler.js"));
  // The module script is loaded by a relative URL under "./assets/index-", the same prefix the
  // policy test expects to find among the table's scripts.
  EXPECT_NE(page.find("type=\"module\" crossorigin src=\"./assets/index-"), std::string::npos);
}

}  // namespace
