/*
 * Turns one asset request into an HTTP response for a file on disk. `handleAssetRequest` decodes
 * the path, refuses parent references and anything outside the scope, and opens the file through
 * the scope's root. `served` then picks whole-file, 416, single-part or multipart output from the
 * range header. Every response, error or not, starts from `bare`, so each carries the page origin
 * as its allowed origin. Range bodies are read into memory here, while a whole file is handed over
 * as the FileBody itself rather than read.
 */
#include "shell/core/asset_url_handler.h"

#include <gio/gio.h>

#include <cerrno>
#include <optional>
#include <string>
#include <variant>

#include "shell/core/byte_ranges.h"
#include "shell/core/content_type.h"
#include "shell/core/endpoints.h"
#include "shell/core/path_text.h"
#include "shell/core/regular_file.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

HttpResponse bare(int status) {
  return {status, {{"Access-Control-Allow-Origin", std::string(pageOrigin)}}, {}, {}};
}

// Decoded exactly once: "%252e" stays the name "%2e". A malformed escape, a NUL or bytes that are not
// UTF-8 name no file the page can ask for.
std::optional<std::string> decodedPath(std::string_view encoded) {
  // Query and fragment are cut before unescaping, so an encoded "%3F" stays part of the name while
  // a literal "?" ends it.
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  if (encoded.find('\0') != std::string_view::npos) return std::nullopt;
  g_autofree char* decoded = g_uri_unescape_segment(encoded.data(), encoded.data() + encoded.size(), nullptr);
  if (!decoded || !g_utf8_validate(decoded, -1, nullptr)) return std::nullopt;
  return std::string(decoded);
}

// Missing or unreachable names answer 404. A refusal by the system, a link met on the way, a
// crossing to another filesystem or a folder answer 403. Anything else answers 500.
int statusForOpenError(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return 404;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EXDEV:
    case EISDIR:
      return 403;
    default:
      return 500;
  }
}

std::string contentType(const FileBody& file, const fs::path& path) {
  // A failed read sniffs as empty bytes, so `contentTypeOf` then gets only the filename and no
  // content.
  std::variant<std::vector<std::uint8_t>, int> head = readAt(file, 0, sniffBytes);
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&head);
  return contentTypeOf(path.filename().string(), bytes ? *bytes : std::vector<std::uint8_t>{});
}

HttpResponse withContent(int status, std::string type, std::uint64_t length) {
  HttpResponse response = bare(status);
  response.headers.push_back({"content-type", std::move(type)});
  response.headers.push_back({"content-length", std::to_string(length)});
  response.headers.push_back({"accept-ranges", "bytes"});
  return response;
}

HttpResponse wholeFile(FileBody file, std::string type) {
  HttpResponse response = withContent(200, std::move(type), file.size());
  response.file = std::move(file);
  return response;
}

HttpResponse unsatisfiable(std::uint64_t size) {
  HttpResponse response = bare(416);
  response.headers.push_back({"content-range", unsatisfiedRange(size)});
  return response;
}

HttpResponse onePart(const FileBody& file, ByteRange range, std::string type) {
  // range.last - range.first + 1 is the inclusive length: bytes 10-19 read 10 bytes.
  std::variant<std::vector<std::uint8_t>, int> read = readAt(file, range.first, range.last - range.first + 1);
  auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
  if (!bytes) return bare(500);
  HttpResponse response = withContent(206, std::move(type), bytes->size());
  response.headers.push_back({"content-range", contentRange(range, file.size())});
  response.body = std::move(*bytes);
  return response;
}

void appendText(std::vector<std::uint8_t>& body, std::string_view text) {
  body.insert(body.end(), text.begin(), text.end());
}

HttpResponse multipart(const FileBody& file, const std::vector<ByteRange>& ranges, const std::string& type) {
  // A fresh random UUID per response serves as the boundary, which makes it unlikely to occur
  // inside the file's bytes.
  g_autofree char* uuid = g_uuid_string_random();
  const std::string boundary = uuid;
  std::vector<std::uint8_t> body;
  for (ByteRange range : ranges) {
    std::variant<std::vector<std::uint8_t>, int> read =
        readAt(file, range.first, range.last - range.first + 1);
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read);
    if (!bytes) return bare(500);
    appendText(body, "--" + boundary + "\r\ncontent-type: " + type +
                         "\r\ncontent-range: " + contentRange(range, file.size()) + "\r\n\r\n");
    body.insert(body.end(), bytes->begin(), bytes->end());
    appendText(body, "\r\n");
  }
  appendText(body, "--" + boundary + "--\r\n");
  // content-length counts the whole assembled body, delimiters and part headers included, not just
  // the file bytes.
  HttpResponse response = withContent(206, "multipart/byteranges; boundary=" + boundary, body.size());
  response.body = std::move(body);
  return response;
}

HttpResponse served(FileBody file, const fs::path& path, const std::optional<std::string>& rangeHeader) {
  std::string type = contentType(file, path);
  // Without a range header the default-constructed plan is wholeFile.
  RangePlan plan = rangeHeader ? planRanges(*rangeHeader, file.size()) : RangePlan{};
  switch (plan.kind) {
    case RangePlan::Kind::wholeFile:
      return wholeFile(std::move(file), std::move(type));
    case RangePlan::Kind::unsatisfiable:
      return unsatisfiable(file.size());
    case RangePlan::Kind::parts:
      break;
  }
  // One merged part is sent plain with its own content-range; two or more go out as
  // multipart/byteranges.
  if (plan.parts.size() == 1) return onePart(file, plan.parts.front(), std::move(type));
  return multipart(file, plan.parts, type);
}

}  // namespace

HttpResponse handleAssetRequest(const HttpRequest& request, const ResolvedPathScope& scope) {
  std::optional<std::string> path = decodedPath(request.path);
  if (!path) return bare(403);
  // Runs on the decoded text, so an escaped "%2e%2e" reaches this check already as "..".
  if (hasParentReference(*path)) return bare(403);
  // Checked in its canonical form, then that form is opened through the root's handle without
  // following a link on the way, so a folder swapped for a link after the check is never entered.
  std::optional<fs::path> admitted =
      admittedPath(scope, fs::path(withForwardSlashesBelow(scope.root->path(), *path)));
  if (!admitted) return bare(403);
  std::variant<FileBody, int> opened = openRegularFile(*scope.root, *admitted);
  // An open failure becomes a bare status through `statusForOpenError`, so the page never sees the
  // errno itself.
  if (const int* code = std::get_if<int>(&opened)) return bare(statusForOpenError(*code));
  return served(std::move(std::get<FileBody>(opened)), *admitted, request.header("range"));
}

}  // namespace shell
