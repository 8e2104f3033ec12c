#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Path patterns relative to the resource directory: "" (the folder itself), "*" one level, "**" any depth.
struct PathScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// Whole-URL globs that the URL opener accepts; "*" matches any run of characters, "/" included.
struct UrlScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// One grant of an operation: which windows may call it, from local pages only, with an optional scope.
struct GrantEntry {
  bool localOnly = true;
  std::vector<std::string> windows;
  std::vector<std::string> webViews;
  std::optional<int> scope;
};

// Every operation the page may call, who may call it and with which scopes. Fixed after start-up.
struct AccessPolicy {
  std::map<std::string, std::vector<GrantEntry>> grants;
  std::map<std::string, std::vector<GrantEntry>> denials;
  std::map<int, PathScope> grantScopes;
  PathScope fileAccessScope;
  UrlScope linkOpenerScope;
};

}  // namespace shell
