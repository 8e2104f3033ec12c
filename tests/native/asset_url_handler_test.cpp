#include "shell/core/asset_url_handler.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/core/regular_file.h"
#include "temp_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Nothing is denied, but only two globs are allowed, so viewer.sav at the directory's top level
// and every look-alike folder fall outside the scope.
const PathScope assetScope{.allow = {"png/**", "viewerData/**"}, .deny = {}};

// As the page builds an asset URL: the whole path is one URI component.
std::string encoded(const std::string& path) {
  // With no reserved characters allowed, '/' and '\' are escaped too, so an absolute path becomes
  // one component such as %2Ftmp%2Fres. Non-ASCII bytes are escaped as well, and g_autofree frees
  // the C string once it has been copied into the result.
  g_autofree char* escaped = g_uri_escape_string(path.c_str(), nullptr, FALSE);
  return escaped;
}

std::string pngBytes() {
  // Eight header bytes plus 992 filler bytes cycling through 0 to 250 make a 1000-byte file, the
  // size every content-range below names.
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 992; ++i) bytes += static_cast<char>(i % 251);
  return bytes;
}

class AssetFixture : public testing::Test {
 protected:
  AssetFixture() {
    // Allowed files under res, then folders next to png whose names start with png, a sibling resX
    // of res, and files outside res altogether.
    temp.write("res/png/a.png", png);
    temp.write("res/viewerData/x/y/b.png", png);
    temp.write("res/viewer.sav", "{}");
    temp.write("res/pngX/a.png", png);
    temp.write("res/png-evil/a.png", png);
    temp.write("resX/png/a.png", png);
    temp.write("outside/secret.png", png);
    temp.write("outside/dir/c.png", png);
    // Three links inside png, going by the targets given: two lead outside res, to a file and to a
    // folder, and one relative link leads to a.png beside it.
    temp.link("res/png/out.png", temp.path() / "outside/secret.png");
    temp.link("res/png/linked", temp.path() / "outside/dir");
    temp.link("res/png/inner.png", "a.png");
    fs::create_directories(res() / "png/sub");
    // Opening a FIFO for reading waits for a writer, so the handler must refuse this name without
    // opening it for a read that would block.
    mkfifo((res() / "png/pipe.png").c_str(), 0600);
  }
  fs::path res() const { return temp.path() / "res"; }

  // The first "@" becomes the escaped resource directory, so "@%2Fpng%2Fa.png" is the absolute
  // path of res/png/a.png with every separator escaped; paths without "@" are sent unchanged.
  HttpResponse request(std::string path, std::vector<HttpHeader> headers = {}) const {
    if (std::size_t at = path.find('@'); at != std::string::npos)
      path.replace(at, 1, encoded(res().string()));
    return handleAssetRequest({.method = "GET", .path = path, .headers = std::move(headers)},
                              resolvePathScope(assetScope, res()));
  }

  const std::string png = pngBytes();
  testing_support::TempFolder temp;
};

std::string servedBytes(const HttpResponse& response) {
  // A response carries its bytes either in body or as a file. The file is read in full from offset
  // 0, and a failed read yields an empty string, which matches no non-empty expectation.
  if (!response.file) return {response.body.begin(), response.body.end()};
  std::variant<std::vector<std::uint8_t>, int> read = readAt(*response.file, 0, response.file->size());
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

struct AssetCase {
  const char* label;
  const char* path;  // "@" stands for the encoded resource directory
  int status;
};

// gtest prints a case by its label in failure output, instead of dumping the struct's raw bytes.
void PrintTo(const AssetCase& c, std::ostream* out) { *out << c.label; }

class AssetRequest : public AssetFixture, public testing::WithParamInterface<AssetCase> {};

// Every answer, refusals included, must carry the access-control header. A 200 must carry the
// type, the length, range support and exactly the file's bytes. Any other status must carry
// neither a file nor a body.
TEST_P(AssetRequest, AnswersWithTheStatus) {
  HttpResponse response = request(GetParam().path);
  EXPECT_EQ(response.status, GetParam().status);
  ASSERT_NE(response.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "viewer://localhost");
  if (GetParam().status == 200) {
    ASSERT_NE(response.header("content-type"), nullptr);
    EXPECT_EQ(*response.header("content-type"), "image/png");
    EXPECT_EQ(*response.header("content-length"), std::to_string(png.size()));
    EXPECT_EQ(*response.header("accept-ranges"), "bytes");
    EXPECT_EQ(servedBytes(response), png);
  } else {
    EXPECT_FALSE(response.file.has_value());
    EXPECT_TRUE(response.body.empty());
  }
}

// Expected statuses: 200 when the decoded path lies under png or viewerData and names a regular
// file, 404 when such a path names no file, and 403 outside the scope, for any parent step (even
// one that stays inside png), for bad decoding and for things that are not regular files. "%252e"
// decodes once to the literal text "%2e", which names no file, hence 404. A drive letter, UNC or
// device-namespace form with no "@" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetRequest,
    testing::Values(AssetCase{"base image", "@%2Fpng%2Fa.png", 200},
                    AssetCase{"layer two folders down", "@%2FviewerData%2Fx%2Fy%2Fb.png", 200},
                    AssetCase{"slashes left unencoded", "@/png/a.png", 200},
                    AssetCase{"query is not part of the path", "@%2Fpng%2Fa.png?v=1", 200},
                    AssetCase{"settings file in the resource directory", "@%2Fviewer.sav", 403},
                    AssetCase{"parent step", "@%2Fpng%2F..%2Fviewer.sav", 403},
                    AssetCase{"percent-encoded parent step", "@%2Fpng%2F%2e%2e%2Fviewer.sav", 403},
                    AssetCase{"parent step that stays inside the scope", "@%2Fpng%2Fsub%2F..%2Fa.png", 403},
                    AssetCase{"parent step before an encoded backslash", "@%2Fpng%2F..%5Cviewer.sav", 403},
                    AssetCase{"parent step before a backslash", "@%2Fpng%2F..\\viewer.sav", 403},
                    AssetCase{"backslashes as separators", "@%5Cpng%5Ca.png", 200},
                    AssetCase{"decoded once: a literal name", "@%2Fpng%2F%252e%252e%252fviewer.sav", 404},
                    AssetCase{"link to a file outside", "@%2Fpng%2Fout.png", 403},
                    AssetCase{"link to a file inside png", "@%2Fpng%2Finner.png", 200},
                    AssetCase{"linked folder", "@%2Fpng%2Flinked%2Fc.png", 403},
                    AssetCase{"name sharing the prefix", "@%2FpngX%2Fa.png", 403},
                    AssetCase{"name with a dash", "@%2Fpng-evil%2Fa.png", 403},
                    AssetCase{"sibling folder sharing the prefix", "@X%2Fpng%2Fa.png", 403},
                    AssetCase{"missing file", "@%2Fpng%2Fmissing.png", 404},
                    AssetCase{"case variant below the folder names no file here", "@%2FPNG%2Fa.png", 404},
                    AssetCase{"encoded question mark is part of the name", "@%2Fpng%2Fa.png%3Fv%3D1", 404},
                    AssetCase{"NUL in a name", "@%2Fpng%2Fa%00.png", 403},
                    AssetCase{"invalid UTF-8", "@%2Fpng%2F%ff.png", 403},
                    AssetCase{"malformed escape", "@%2Fpng%2F%zz.png", 403},
                    AssetCase{"FIFO never blocks", "@%2Fpng%2Fpipe.png", 403},
                    AssetCase{"folder", "@%2Fpng%2Fsub", 403},
                    AssetCase{"alternate data stream is a plain name", "@%2Fpng%2Fa.png%3A%3A%24DATA", 404},
                    AssetCase{"device name is a plain name", "@%2Fpng%2FCOM1.png", 404},
                    AssetCase{"drive letter", "C%3A%2Fx", 403},
                    AssetCase{"drive letter after a slash", "%2FC%3A%2Fx", 403},
                    AssetCase{"UNC path", "%5C%5Chost%5Cshare%5Ca.png", 403},
                    AssetCase{"UNC path with slashes", "%2F%2Fhost%2Fshare%2Fa.png", 403},
                    AssetCase{"device namespace", "%5C%3F%3F%5Cc%3A%5Cx", 403},
                    AssetCase{"empty path", "", 403}));

// "\" is a character of a Linux name: a resource directory whose own path holds one is served as the
// system names it, while below it "\" stays a separator; the folder that "\" read as "/" would name
// lies outside.
TEST(AssetRequestBelowABackslash, ServesTheResourceDirectoryAsTheSystemNamesIt) {
  testing_support::TempFolder temp;
  // Here a\b is a single folder name, so res sits one level down, while a/b/res is a separate tree
  // holding different bytes.
  const fs::path res = temp.path() / "a\\b/res";
  // outside differs by a suffix, so a 200 served from the wrong tree fails the byte comparison.
  const std::string inside = pngBytes(), outside = pngBytes() + "outside";
  temp.write("a\\b/res/png/a.png", inside);
  temp.write("a\\b/res/viewer.sav", "{}");
  temp.write("a/b/res/png/a.png", outside);
  struct {
    std::string path;  // the file path, encoded whole as the page does
    int status;
  } cases[] = {
      {res.string() + "/png/a.png", 200},
      {res.string() + "\\png\\a.png", 200},
      {res.string() + "/viewer.sav", 403},
      {(temp.path() / "a/b/res/png/a.png").string(), 403},
      {(temp.path() / "a\\b/resX/png/a.png").string(), 403},
  };
  // The scope is resolved once, against the directory whose own name holds the backslash, and
  // reused for every case.
  const ResolvedPathScope scope = resolvePathScope(assetScope, res);
  for (const auto& c : cases) {
    HttpResponse response =
        handleAssetRequest({.method = "GET", .path = encoded(c.path), .headers = {}}, scope);
    EXPECT_EQ(response.status, c.status) << c.path;
    if (c.status == 200) EXPECT_TRUE(servedBytes(response) == inside) << c.path;
  }
}

TEST_F(AssetFixture, NameWithCrLfAddsNoHeader) {
  // CR LF in the file name, written as it stands; the request escapes the name whole.
  temp.write("res/png/a\r\nX-Injected: 1.png", png);
  HttpResponse response = request("@" + encoded("/png/a\r\nX-Injected: 1.png"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.header("X-Injected"), nullptr);
  // No header name or value may hold CR or LF, so the name cannot end one header line and start
  // another.
  for (const HttpHeader& header : response.headers) {
    EXPECT_EQ((header.name + header.value).find_first_of("\r\n"), std::string::npos) << header.name;
  }
}

TEST_F(AssetFixture, OneRangeIsPartialContent) {
  // Both ends of bytes=2-5 are inclusive, so it covers offsets 2 to 5, four bytes, reported
  // against the full size of 1000.
  HttpResponse response = request("@%2Fpng%2Fa.png", {{"Range", "bytes=2-5"}});
  EXPECT_EQ(response.status, 206);
  EXPECT_EQ(servedBytes(response), png.substr(2, 4));
  EXPECT_EQ(*response.header("content-range"), "bytes 2-5/1000");
  EXPECT_EQ(*response.header("content-length"), "4");
  EXPECT_EQ(*response.header("content-type"), "image/png");
  EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "viewer://localhost");
}

TEST_F(AssetFixture, SeveralRangesAreOneMultipartBody) {
  // The header name is lower case here and "Range" above, so either spelling is honoured. 0-1 is
  // two bytes, and 990- runs to the end, offsets 990 to 999.
  HttpResponse response = request("@%2Fpng%2Fa.png", {{"range", "bytes=0-1,990-"}});
  EXPECT_EQ(response.status, 206);
  const std::string type = *response.header("content-type");
  const std::string prefix = "multipart/byteranges; boundary=";
  ASSERT_TRUE(type.starts_with(prefix)) << type;
  const std::string boundary = type.substr(prefix.size());
  ASSERT_FALSE(boundary.empty());
  // Each part is a boundary line, its own type and range headers, a blank line, then the bytes and
  // CRLF; the closing boundary ends with "--". content-length must count this whole framing, not
  // just the 12 payload bytes.
  const std::string expected = "--" + boundary +
                               "\r\ncontent-type: image/png\r\ncontent-range: bytes 0-1/1000\r\n\r\n" +
                               png.substr(0, 2) + "\r\n--" + boundary +
                               "\r\ncontent-type: image/png\r\ncontent-range: bytes 990-999/1000\r\n\r\n" +
                               png.substr(990) + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(servedBytes(response), expected);
  EXPECT_EQ(*response.header("content-length"), std::to_string(expected.size()));
}

struct RangeAnswer {
  std::string range;
  int status;
  std::string contentRange;  // empty: no such header
  std::size_t bodySize;
};

// Only the first 40 characters are printed, which keeps the thousand-range case's output short.
void PrintTo(const RangeAnswer& c, std::ostream* out) {
  *out << testing::PrintToString(c.range.substr(0, 40));
}

class RangeRequest : public AssetFixture, public testing::WithParamInterface<RangeAnswer> {};

TEST_P(RangeRequest, AnswersBoundedAndWithinTheFile) {
  HttpResponse response = request("@%2Fpng%2Fa.png", {{"range", GetParam().range}});
  EXPECT_EQ(response.status, GetParam().status);
  const std::string* contentRange = response.header("content-range");
  // A missing content-range header reads as "", which is how the cases mark that none is expected.
  EXPECT_EQ(contentRange ? *contentRange : "", GetParam().contentRange);
  EXPECT_EQ(servedBytes(response).size(), GetParam().bodySize);
}

// One thousand copies of 0-999; the case expects a plain 200 with the whole file, not a multipart
// body.
std::string thousandRanges() {
  std::string header = "bytes=0-999";
  for (int i = 1; i < 1000; ++i) header += ",0-999";
  return header;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeRequest,
    testing::Values(RangeAnswer{"bytes=0-0", 206, "bytes 0-0/1000", 1},
                    RangeAnswer{"bytes=-500", 206, "bytes 500-999/1000", 500},
                    RangeAnswer{"bytes=500-", 206, "bytes 500-999/1000", 500},
                    RangeAnswer{"bytes=900-5000", 206, "bytes 900-999/1000", 100},
                    RangeAnswer{"bytes=1000-", 416, "bytes */1000", 0},
                    RangeAnswer{"bytes=5-2", 200, "", 1000}, RangeAnswer{"x", 200, "", 1000},
                    RangeAnswer{"bytes=0-18446744073709551616", 206, "bytes 0-999/1000", 1000},
                    RangeAnswer{thousandRanges(), 200, "", 1000}));

// The path is decided before the Range header: a refused or missing file answers 403 or 404, never
// 206 or 416.
TEST_F(AssetFixture, RefusalWinsOverARange) {
  EXPECT_EQ(request("@%2Fviewer.sav", {{"range", "bytes=0-0"}}).status, 403);
  EXPECT_EQ(request("@%2Fpng%2Fmissing.png", {{"range", "bytes=0-0"}}).status, 404);
}

}  // namespace
}  // namespace shell
