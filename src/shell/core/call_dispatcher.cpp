#include "shell/core/call_dispatcher.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "shell/core/access_check.h"
#include "shell/core/call_arguments.h"
#include "shell/core/file_access.h"
#include "shell/core/json_limits.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

constexpr const char* builtIn = "";

// What an operation may use besides its call: the shell's state and the grants its call matched.
struct OperationEnv {
  const AccessPolicy& policy;
  const fs::path& resourceDir;
  std::vector<GrantEntry> grants;
  WindowHost& windows;
  ResourceFiles& files;
};

using OperationBody = CallResult (*)(const Call&, const OperationEnv&);

struct Operation {
  std::string_view name;
  std::string_view extension;  // built into the shell when empty
  bool onWorker;               // file work never runs on the main thread
  OperationBody run;
};

CallValue nothing() { return {nullptr, std::nullopt}; }

template <class T>
CallResult fail(const Result<T>& result) {
  return Error{result.error()};
}

// Where a file operation looks: the base directory its options name (if any) and the scopes it may reach.
struct FileTarget {
  std::optional<fs::path> base;
  PathScope scope;
};

Result<FileTarget> fileTarget(const nlohmann::json& options, const OperationEnv& env) {
  FileTarget target{std::nullopt, combinedScope(env.policy, env.grants)};
  if (options.is_null()) return target;
  if (!options.is_object()) return Error{"options must be an object"};
  if (!options.contains("baseDir")) return target;
  Result<std::string> name = stringArgument(options, "baseDir");
  if (!name) return Error{name.error()};
  Result<fs::path> base = resolveBaseDirectory(name.value(), env.resourceDir);
  if (!base) return Error{base.error()};
  target.base = base.value();
  return target;
}

CallResult resolveResourceDir(const Call& call, const OperationEnv& env) {
  Result<std::string> directory = stringArgument(call.args, "directory");
  if (!directory) return fail(directory);
  Result<fs::path> resolved = resolveBaseDirectory(directory.value(), env.resourceDir);
  if (!resolved) return fail(resolved);
  return CallValue{resolved.value().string(), std::nullopt};
}

// Bounds of a path to resolve: it runs on the main thread, and a longer path names no file anyway.
constexpr size_t maxPathSegments = 256;
constexpr size_t maxPathLength = 4096;

CallResult resolvePathSegments(const Call& call, const OperationEnv&) {
  if (!call.args.contains("paths") || !call.args["paths"].is_array()) return Error{"argument paths must be a list"};
  const nlohmann::json& paths = call.args["paths"];
  if (paths.size() > maxPathSegments) {
    return Error{"argument paths holds more than " + std::to_string(maxPathSegments) + " segments"};
  }
  std::vector<std::string> segments;
  size_t length = 0;
  for (const nlohmann::json& segment : paths) {
    if (!segment.is_string()) return Error{"argument paths must hold strings"};
    segments.push_back(segment.get<std::string>());
    length += segments.back().size();
  }
  if (length > maxPathLength) {
    return Error{"argument paths is longer than " + std::to_string(maxPathLength) + " characters"};
  }
  Result<std::string> joined = resolvePath(segments);
  if (!joined) return fail(joined);
  return CallValue{joined.value(), std::nullopt};
}

CallResult readResourceText(const Call& call, const OperationEnv& env) {
  Result<std::string> path = stringArgument(call.args, "path");
  if (!path) return fail(path);
  Result<FileTarget> target = fileTarget(call.args.value("options", nlohmann::json()), env);
  if (!target) return fail(target);
  Result<std::vector<std::uint8_t>> bytes =
      env.files.read(path.value(), target.value().base, target.value().scope);
  if (!bytes) return fail(bytes);
  return CallValue{nullptr, std::move(bytes).value()};
}

// The body is the file's bytes; path and options travel beside it, the path percent-encoded.
CallResult writeResourceText(const Call& call, const OperationEnv& env) {
  if (!call.body) return Error{"missing body: the file's bytes travel as the call's raw body"};
  auto path = call.headers.find("path");
  if (path == call.headers.end()) return Error{"missing argument path"};
  g_autofree char* decoded = g_uri_unescape_string(path->second.c_str(), nullptr);
  if (!decoded) return Error{"argument path is not a percent-encoded path"};
  nlohmann::json options;
  if (auto text = call.headers.find("options"); text != call.headers.end()) {
    Result<nlohmann::json> parsed = parseBoundedJson(text->second);
    if (!parsed) return fail(parsed);
    options = std::move(parsed).value();
  }
  Result<FileTarget> target = fileTarget(options, env);
  if (!target) return fail(target);
  Status written = env.files.write(decoded, target.value().base, target.value().scope, *call.body);
  if (!written) return fail(written);
  return nothing();
}

// The page keeps an unusable settings file aside with it. Both paths are checked like any file path.
CallResult renameResourceFile(const Call& call, const OperationEnv& env) {
  Result<std::string> from = stringArgument(call.args, "from");
  if (!from) return fail(from);
  Result<std::string> to = stringArgument(call.args, "to");
  if (!to) return fail(to);
  Result<FileTarget> target = fileTarget(call.args.value("options", nlohmann::json()), env);
  if (!target) return fail(target);
  Status renamed = env.files.rename(from.value(), to.value(), target.value().base, target.value().scope);
  if (!renamed) return fail(renamed);
  return nothing();
}

CallResult windowOuterSize(const Call& call, const OperationEnv& env) {
  Result<std::string> label = stringArgument(call.args, "label");
  if (!label) return fail(label);
  Result<WindowSize> size = env.windows.outerSize(label.value());
  if (!size) return fail(size);
  return CallValue{{{"width", size.value().width}, {"height", size.value().height}}, std::nullopt};
}

CallResult windowScaleFactor(const Call& call, const OperationEnv& env) {
  Result<std::string> label = stringArgument(call.args, "label");
  if (!label) return fail(label);
  Result<double> scale = env.windows.scaleFactor(label.value());
  if (!scale) return fail(scale);
  return CallValue{scale.value(), std::nullopt};
}

CallResult setWindowTitle(const Call& call, const OperationEnv& env) {
  Result<std::string> label = stringArgument(call.args, "label");
  if (!label) return fail(label);
  Result<std::string> title = stringArgument(call.args, "title");
  if (!title) return fail(title);
  // The window system takes the title as C text, which would end at a NUL.
  if (title.value().find('\0') != std::string::npos) {
    return Error{"argument title must not hold a NUL character"};
  }
  Status done = env.windows.setTitle(label.value(), title.value());
  if (!done) return fail(done);
  return nothing();
}

CallResult showWindow(const Call& call, const OperationEnv& env) {
  Result<std::string> label = stringArgument(call.args, "label");
  if (!label) return fail(label);
  Status done = env.windows.show(label.value());
  if (!done) return fail(done);
  return nothing();
}

CallResult setWindowSize(const Call& call, const OperationEnv& env) {
  Result<std::string> label = stringArgument(call.args, "label");
  if (!label) return fail(label);
  Result<double> width = numberArgument(call.args, "width");
  if (!width) return fail(width);
  Result<double> height = numberArgument(call.args, "height");
  if (!height) return fail(height);
  Status done = env.windows.setSize(label.value(), {width.value(), height.value()});
  if (!done) return fail(done);
  return nothing();
}

CallResult openExternal(const Call& call, const OperationEnv& env) {
  Result<std::string> url = stringArgument(call.args, "url");
  if (!url) return fail(url);
  std::optional<std::string> program;
  if (call.args.contains("with") && !call.args["with"].is_null()) {
    Result<std::string> named = stringArgument(call.args, "with");
    if (!named) return fail(named);
    program = named.value();
  }
  Result<std::string> checked = checkUrl(env.policy.linkOpenerScope, url.value(), program);
  if (!checked) return fail(checked);
  Status opened = env.windows.openUrl(checked.value());
  if (!opened) return fail(opened);
  return nothing();
}

constexpr Operation operations[] = {
    {"resolveResourceDir", builtIn, false, resolveResourceDir},
    {"resolvePath", builtIn, false, resolvePathSegments},
    {"readResourceText", "FileAccess", true, readResourceText},
    {"writeResourceText", "FileAccess", true, writeResourceText},
    {"renameResourceFile", "FileAccess", true, renameResourceFile},
    {"windowOuterSize", builtIn, false, windowOuterSize},
    {"windowScaleFactor", builtIn, false, windowScaleFactor},
    {"setWindowTitle", builtIn, false, setWindowTitle},
    {"showWindow", builtIn, false, showWindow},
    {"setWindowSize", builtIn, false, setWindowSize},
    {"openExternal", "LinkOpener", false, openExternal},
};

}  // namespace

struct CallDispatcher::State {
  const AccessPolicy& policy;
  fs::path resourceDir;
  std::vector<std::string> extensions;
  WindowHost& windows;
  WorkerRunner worker;
  std::shared_ptr<ResourceFiles> files;

  const Operation* find(std::string_view name) const {
    for (const Operation& operation : operations) {
      bool enabled = operation.extension.empty() ||
                     std::find(extensions.begin(), extensions.end(), operation.extension) != extensions.end();
      if (operation.name == name && enabled) return &operation;
    }
    return nullptr;
  }
};

CallDispatcher::CallDispatcher(const AccessPolicy& policy, fs::path resourceDir, std::vector<std::string> extensions,
                               WindowHost& windows, WorkerRunner worker)
    : state_(new State{policy, resourceDir, std::move(extensions), windows, std::move(worker),
                       std::make_shared<ResourceFiles>(resourceDir)}) {
  // What interrupted writes of an earlier run left goes at start, off the main thread.
  state_->worker(
      [files = state_->files] {
        files->removeInterruptedWrites();
        return CallResult(nothing());
      },
      [](CallResult) {});
}

CallDispatcher::~CallDispatcher() = default;

void CallDispatcher::dispatch(Call call, CallReply reply) {
  const Caller& caller = call.caller;
  Result<std::vector<GrantEntry>> grants =
      checkCall(state_->policy, call.command, caller.windowLabel, caller.webViewLabel, caller.fromServedPage);
  if (!grants) return reply(Error{grants.error()});
  const Operation* operation = state_->find(call.command);
  if (!operation) return reply(Error{"Command " + call.command + " not allowed by ACL"});

  auto env = std::make_shared<OperationEnv>(OperationEnv{
      state_->policy, state_->resourceDir, std::move(grants).value(), state_->windows, *state_->files});
  if (!operation->onWorker) return reply(operation->run(call, *env));
  auto shared = std::make_shared<Call>(std::move(call));
  state_->worker([operation, shared, env] { return operation->run(*shared, *env); }, std::move(reply));
}

}  // namespace shell
