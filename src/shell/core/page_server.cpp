/*
 * Serves the bundled page. A request path is stripped of query and fragment, percent-decoded, and
 * looked up in the asset table with ".html" and "/index.html" fallbacks, ending at the start page.
 * The response carries the asset's bytes, its content type and the page origin as the allowed
 * origin. HTML assets also get a Content-Security-Policy from pagePolicy, which adds "'self'" and
 * the asset's hash sources to the configured script-src directive, or adds that directive when the
 * configuration has none.
 */
#include "shell/core/page_server.h"

#include <gio/gio.h>

#include <sstream>

#include "shell/core/content_type.h"
#include "shell/core/endpoints.h"

namespace shell {

namespace {

constexpr std::string_view startPage = "index.html";

std::string requestedPath(std::string_view requestPath) {
  // Query and fragment never name a file: "/docs/a?x=1#top" becomes "/docs/a".
  std::string_view path = requestPath.substr(0, requestPath.find_first_of("?#"));
  // One trailing slash is dropped, so "/docs/" is looked up as "docs" and reaches
  // "/docs/index.html" through the fallbacks.
  if (path.ends_with('/')) path.remove_suffix(1);
  g_autofree char* decoded = g_uri_unescape_segment(path.data(), path.data() + path.size(), nullptr);
  // A path that does not decode names no file; it falls back to the start page like any other.
  std::string result = decoded ? decoded : "";
  // Only one leading slash is removed; findWithFallback puts the key's leading "/" back.
  if (result.starts_with('/')) result.erase(0, 1);
  return result.empty() ? std::string(startPage) : result;
}

const AssetEntry* findWithFallback(const AssetTable& assets, const std::string& path) {
  // Candidates in order: the exact name, then the name as a page ("about" to "/about.html"), then
  // as a folder ("/about/index.html"); the first key the table holds wins.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const AssetEntry* row = assets.find("/" + candidate)) return row;
  }
  // servePage dereferences what this returns, so the table must hold the start page.
  return assets.find("/" + std::string(startPage));
}

// Only spaces are trimmed, not tabs.
std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string pagePolicy(std::string_view contentSecurityPolicy,
                       const std::vector<std::string_view>& hashSources) {
  std::vector<std::string> directives;
  bool hasScriptSources = false;
  std::string_view rest = contentSecurityPolicy;
  while (!rest.empty()) {
    // Directives are cut at ";" and trimmed; an empty one, as after a final ";", is skipped.
    size_t end = rest.find(';');
    std::string directive(trim(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (directive.empty()) continue;
    // The directive name must match exactly, so "script-src-elem" passes through unchanged.
    if (directive == "script-src" || directive.starts_with("script-src ")) {
      hasScriptSources = true;
      // The added spaces let "'self'" be found as a whole token even at the end; "script-src
      // https:" becomes "script-src https: 'self'" before the hashes are appended.
      if ((directive + " ").find(" 'self' ") == std::string::npos) directive += " 'self'";
      for (std::string_view source : hashSources) directive += " " + std::string(source);
    }
    directives.push_back(directive);
  }
  // With no script-src in the configuration, one is added that allows only the page's own origin
  // and its hashes.
  if (!hasScriptSources) {
    std::string directive = "script-src 'self'";
    for (std::string_view source : hashSources) directive += " " + std::string(source);
    directives.push_back(directive);
  }
  std::ostringstream policy;
  // Each directive ends in ";" and one space separates them, so "a" and "b" give "a; b;".
  for (const std::string& directive : directives)
    policy << (policy.tellp() > 0 ? " " : "") << directive << ";";
  return policy.str();
}

HttpResponse servePage(const AssetTable& assets, std::string_view contentSecurityPolicy,
                       std::string_view requestPath) {
  const AssetEntry* row = findWithFallback(assets, requestedPath(requestPath));
  HttpResponse response;
  // The row came from this table, so its key is expected to be found again.
  response.body = *assets.lookup(row->key);
  response.headers.push_back({"Content-Type", contentTypeOf(row->key, response.body)});
  // Only HTML responses carry a policy, built with that page's own hash sources.
  if (row->key.ends_with(".html")) {
    response.headers.push_back(
        {"Content-Security-Policy", pagePolicy(contentSecurityPolicy, assets.hashSourcesFor(row->key))});
  }
  response.headers.push_back({"Access-Control-Allow-Origin", std::string(pageOrigin)});
  return response;
}

}  // namespace shell
