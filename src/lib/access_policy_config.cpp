/*
 * Builds the fixed access policy: each listed operation is granted to the main window from local
 * pages only, and the reading and writing operations also name scope groups whose patterns admit
 * "*". File access admits the resource folder itself, one level and any depth, and the link opener
 * admits only mailto, tel, http and https URLs.
 */
#include "lib/access_policy_config.h"

namespace app {

namespace {

// Keys of grantScopes; combinedScope appends a group's patterns when a matched entry names it.
constexpr int readGroup = 1;
constexpr int writeGroup = 2;

shell::GrantEntry mainWindow(std::optional<int> scope = std::nullopt) {
  return {.localOnly = true, .windows = {mainWindowLabel}, .webViews = {}, .scope = scope};
}

}  // namespace

shell::AccessPolicy buildAccessPolicy() {
  shell::AccessPolicy policy;
  policy.grants = {
      {"resolveResourceDir", {mainWindow()}},
      {"resolvePath", {mainWindow()}},
      {"readResourceText", {mainWindow(), mainWindow(readGroup)}},
      {"writeResourceText", {mainWindow(writeGroup)}},
      {"keepResourceFileAside", {mainWindow(writeGroup)}},
      {"windowOuterSize", {mainWindow()}},
      {"windowScaleFactor", {mainWindow()}},
      {"setWindowTitle", {mainWindow()}},
      {"showWindow", {mainWindow()}},
      {"openExternal", {mainWindow()}},
      {"setWindowSize", {mainWindow()}},
  };
  policy.grantScopes = {
      {readGroup, {.allow = {"*"}, .deny = {}}},
      {writeGroup, {.allow = {"*"}, .deny = {}}},
  };
  policy.fileAccessScope = {.allow = {"*", "", "**"}, .deny = {}};
  policy.linkOpenerScope = {.allow = {"mailto:*", "tel:*", "http://*", "https://*"}, .deny = {}};
  return policy;
}

}  // namespace app
