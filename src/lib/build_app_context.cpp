/*
 * Assembles the AppContext from compiled-in values: the shell configuration with one hidden main
 * window, a content security policy naming the call and asset endpoints, the asset URL scope and
 * page roots. It then adds the product information with the parsed version, the access policy, the
 * icon pixels and the caller's asset table. If the compiled-in version text fails parseVersion,
 * buildAppContext throws instead of returning.
 */
#include "lib/build_app_context.h"

#include <charconv>
#include <stdexcept>

#include "lib/access_policy_config.h"
#include "lib/selection_background.h"
#include "lib/window_icon.h"
#include "shell/core/endpoints.h"

namespace app {

using shell::AppContext;
using shell::ShellConfig;
using shell::Version;
using shell::WindowSpec;

namespace {

constexpr const char* productName = "RO Viruro zor Ederaro";
constexpr const char* versionText = "0.1.0";

WindowSpec mainWindowSpec() {
  WindowSpec spec;
  spec.label = mainWindowLabel;
  spec.url = "index.html";
  spec.title = "viewer";
  spec.width = 1500;
  spec.height = 900;
  // Hidden at creation, so the window does not show before the page is ready to show it.
  spec.visible = false;                        // the page shows it once its title is set
  spec.backgroundColor = selectionBackground;  // the selection screen's, the first screen the page draws
  return spec;
}

std::string contentSecurityPolicy() {
  std::string policy = "default-src 'self' ";
  // default-src admits the page's own origin and both forms of the call endpoint; img-src also
  // admits both asset endpoint forms and blob: and data: images.
  policy += std::string(shell::callEndpoint) + " " + std::string(shell::callEndpointHttp) + ";";
  policy += " img-src 'self' " + std::string(shell::assetEndpoint) + " " +
            std::string(shell::assetEndpointHttp) + " blob: data:;";
  return policy;
}

ShellConfig shellConfig() {
  ShellConfig config;
  config.productName = productName;
  config.version = versionText;
  config.identifier = "vaduzu7391d.tovrelin";
  config.windows = {mainWindowSpec()};
  config.contentSecurityPolicy = contentSecurityPolicy();
  // Patterns relative to the resource directory: only files below png and viewerData, at any
  // depth.
  config.assetUrlScope = {.allow = {"png/**", "viewerData/**"}, .deny = {}};
  config.pageRoots = {"../dist", "../public"};
  config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  return config;
}

// Rejects empty text and leading zeros ("07", but not "0"); from_chars rejects a sign and
// overflow, and the end check rejects trailing characters such as the "a" in "1a".
bool parseNumber(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<Version> parseVersion(const std::string& text) {
  size_t first = text.find('.');
  size_t second = first == std::string::npos ? first : text.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  std::string_view view(text);
  Version version;
  if (!parseNumber(view.substr(0, first), version.major) ||
      !parseNumber(view.substr(first + 1, second - first - 1), version.minor) ||
      !parseNumber(view.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

AppContext buildAppContext(const shell::AssetTable& assets) {
  AppContext context;
  context.config = shellConfig();
  std::optional<Version> version = parseVersion(context.config.version);
  // In run_application, contextWorker catches this exception and reports it.
  if (!version) throw std::invalid_argument("version " + context.config.version + " does not parse");
  context.product = {.productName = context.config.productName,
                     .version = *version,
                     .author = "you",
                     .description = "A viewer for a catalog of illustrations.",
                     .packageName = "viewer"};
  context.accessPolicy = buildAccessPolicy();
  context.icon = {.rgba = windowIconPixels, .width = windowIconSize, .height = windowIconSize};
  context.assets = assets;
  return context;
}

}  // namespace app
