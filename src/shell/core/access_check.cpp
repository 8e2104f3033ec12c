/*
 * Decides whether a page call, a file path or a URL is allowed under an AccessPolicy. checkCall
 * refuses on any matching denial, then collects the grant entries that admit the caller's window
 * or web view; combinedScope merges the file-access scope with the scopes those entries name.
 * checkPath turns a requested path or file URL into an absolute path and tests it against a
 * resolved scope. checkUrl tests a URL against the opener's globs twice: before and after GLib
 * re-serialises it.
 */
#include "shell/core/access_check.h"

#include <gio/gio.h>

#include <algorithm>

#include "shell/core/glob.h"
#include "shell/core/path_text.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

bool anyPatternMatches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return textGlobMatches(pattern, text); });
}

bool entryAdmits(const GrantEntry& entry, std::string_view windowLabel, std::string_view webViewLabel,
                 bool fromServedPage) {
  // A localOnly entry never admits a call from a page that was not served; otherwise a single
  // window or web-view pattern match is enough.
  if (entry.localOnly && !fromServedPage) return false;
  return anyPatternMatches(entry.windows, windowLabel) || anyPatternMatches(entry.webViews, webViewLabel);
}

std::vector<GrantEntry> matchingEntries(const std::map<std::string, std::vector<GrantEntry>>& table,
                                        std::string_view operation, std::string_view windowLabel,
                                        std::string_view webViewLabel, bool fromServedPage) {
  std::vector<GrantEntry> matched;
  // An operation with no row yields no entries, which checkCall turns into a refusal.
  auto row = table.find(std::string(operation));
  if (row == table.end()) return matched;
  std::copy_if(
      row->second.begin(), row->second.end(), std::back_inserter(matched),
      [&](const GrantEntry& entry) { return entryAdmits(entry, windowLabel, webViewLabel, fromServedPage); });
  return matched;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

Error forbiddenPath(const fs::path& path) { return {"forbidden path: " + path.string()}; }

bool isFileUrl(const std::string& text) {
  g_autofree char* scheme = g_uri_parse_scheme(text.c_str());
  // The scheme is null for text without one, and the comparison ignores case, so "FILE:" counts.
  return scheme && g_ascii_strcasecmp(scheme, "file") == 0;
}

// A "file:" URL of this machine as a plain path; any other text is a plain path already. A single
// letter before ":" is a drive, not a scheme, so "C:/x" stays a plain (relative) path here.
Result<std::string> plainPath(const std::string& text) {
  if (!isFileUrl(text)) return text;
  g_autofree char* host = nullptr;
  g_autoptr(GError) error = nullptr;
  g_autofree char* path = g_filename_from_uri(text.c_str(), &host, &error);
  if (!path) return Error{"invalid file URL " + text + ": " + error->message};
  // Only an empty host or localhost is accepted; any other host is refused with the URL text in
  // the message.
  if (host && g_ascii_strcasecmp(host, "localhost") != 0) return forbiddenPath(text);
  return std::string(path);
}

bool scopeAdmitsUrl(const UrlScope& scope, std::string_view url) {
  // Deny wins: a URL matching any deny pattern is refused even when allowed, and with no allow
  // patterns nothing is admitted.
  return !anyPatternMatches(scope.deny, url) && anyPatternMatches(scope.allow, url);
}

// A resolved address never holds raw spaces or control characters; the parser would let some through.
bool isUrlText(std::string_view url) {
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes up to 0x20 cover the control characters and space; 0x7f is DEL.
    return byte <= 0x20 || byte == 0x7f;
  });
}

std::optional<std::string> reserialised(const std::string& url) {
  // G_URI_FLAGS_ENCODED keeps the escapes as given; text that does not parse yields nullopt.
  g_autoptr(GUri) parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return std::nullopt;
  g_autofree char* text = g_uri_to_string(parsed);
  return std::string(text);
}

}  // namespace

Error commandNotAllowed(std::string_view operation) {
  return {"Command " + std::string(operation) + " not allowed by ACL"};
}

Result<std::vector<GrantEntry>> checkCall(const AccessPolicy& policy, std::string_view operation,
                                          std::string_view windowLabel, std::string_view webViewLabel,
                                          bool fromServedPage) {
  // Denials are checked first, so one matching denial refuses the call whatever the grants say.
  if (!matchingEntries(policy.denials, operation, windowLabel, webViewLabel, fromServedPage).empty()) {
    return commandNotAllowed(operation);
  }
  std::vector<GrantEntry> granted =
      matchingEntries(policy.grants, operation, windowLabel, webViewLabel, fromServedPage);
  if (granted.empty()) return commandNotAllowed(operation);
  return granted;
}

PathScope combinedScope(const AccessPolicy& policy, std::span<const GrantEntry> matched) {
  // The file-access scope always comes first; an entry without a scope, or naming an id missing
  // from grantScopes, adds nothing. For example, readResourceText matched by both of its entries
  // gives allow "*", "", "**", "*".
  PathScope combined = policy.fileAccessScope;
  for (const GrantEntry& entry : matched) {
    if (!entry.scope) continue;
    auto scope = policy.grantScopes.find(*entry.scope);
    if (scope == policy.grantScopes.end()) continue;
    append(combined.allow, scope->second.allow);
    append(combined.deny, scope->second.deny);
  }
  return combined;
}

Result<fs::path> checkPath(std::string_view path, const std::optional<fs::path>& baseDirectory,
                           const ResolvedPathScope& scope) {
  // Tested before anything else, since the C calls below would stop reading the path at the NUL.
  if (path.find('\0') != std::string_view::npos) return Error{"unsafe path: a path must not hold a NUL byte"};
  std::string plain = TRY(plainPath(std::string(path)));
  // ".." is refused before joining, so a relative path cannot climb above the base directory.
  if (hasParentReference(plain)) {
    return Error{"unsafe path " + std::string(path) + ": rewrite the path without \"..\" components"};
  }
  fs::path requested(withForwardSlashesBelow(scope.root->path(), plain));
  // Only relative paths are joined to the base; lexically_normal then folds "." and repeated
  // separators without touching the disk.
  if (baseDirectory && requested.is_relative()) requested = *baseDirectory / requested;
  requested = requested.lexically_normal();
  std::optional<fs::path> admitted = admittedEntry(scope, requested);
  if (!admitted) return forbiddenPath(requested);
  return *admitted;
}

Result<std::string> checkUrl(const UrlScope& scope, std::string_view url,
                             std::optional<std::string_view> program) {
  std::string refusal = "Not allowed to open url " + std::string(url);
  // Naming a program always refuses the URL, since no pattern names one.
  if (program) return Error{refusal + " with " + std::string(program.value())};
  if (!isUrlText(url) || !scopeAdmitsUrl(scope, url)) return Error{refusal};
  // Re-serialising decodes the host's escapes, so the form handed on is checked again in full.
  std::optional<std::string> serialised = reserialised(std::string(url));
  if (!serialised || !isUrlText(*serialised) || !scopeAdmitsUrl(scope, *serialised)) return Error{refusal};
  // The re-serialised text is returned, so the opener gets exactly the form that passed both
  // checks.
  return *serialised;
}

}  // namespace shell
