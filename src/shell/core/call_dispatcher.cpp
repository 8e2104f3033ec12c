/*
 * Routes each page call. `dispatch` first has `checkCall` match the command and caller against the
 * policy, then looks the command up in the operations table, skipping entries whose extension was
 * not enabled. The matched grants, policy, resource directory, windows and files form an
 * OperationEnv handed to the operation's function. Window and path operations run inline; file
 * operations run through the WorkerRunner, whose done callback carries the reply. The constructor
 * also queues one cleanup of interrupted writes on the worker.
 */
#include "shell/core/call_dispatcher.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "shell/core/access_check.h"
#include "shell/core/call_arguments.h"
#include "shell/core/extensions.h"
#include "shell/core/file_access.h"
#include "shell/core/json_limits.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// An empty extension name marks an operation as always available, since `find` treats an empty
// extension as enabled.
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
  // Decides whether `dispatch` replies at once or hands the job to the worker.
  bool onWorker;               // file work never runs on the main thread
  OperationBody run;
};

CallValue nothing() { return {nullptr, std::nullopt}; }

// Where a file operation looks: the base directory its options name (if any) and the scopes it may reach.
struct FileTarget {
  std::optional<fs::path> base;
  PathScope scope;
};

Result<FileTarget> fileTarget(const nlohmann::json& options, const OperationEnv& env) {
  // The scope is built from the policy and this call's matched grants, whatever the options say.
  FileTarget target{std::nullopt, combinedScope(env.policy, env.grants)};
  // Null options and an options object without baseDir both leave base empty; any other non-object
  // is rejected.
  if (options.is_null()) return target;
  if (!options.is_object()) return Error{"options must be an object"};
  if (!options.contains("baseDir")) return target;
  std::string name = TRY(stringArgument(options, "baseDir"));
  target.base = TRY(resolveBaseDirectory(name, env.resourceDir));
  return target;
}

CallResult resolveResourceDir(const Call& call, const OperationEnv& env) {
  std::string directory = TRY(stringArgument(call.args, "directory"));
  fs::path resolved = TRY(resolveBaseDirectory(directory, env.resourceDir));
  return CallValue{resolved.string(), std::nullopt};
}

// Bounds of a path to resolve: it runs on the main thread, and a longer path names no file anyway.
constexpr size_t maxPathSegments = 256;
// This limit counts the summed bytes of all segments, without separators.
constexpr size_t maxPathLength = 4096;

CallResult resolvePathSegments(const Call& call, const OperationEnv& env) {
  if (!call.args.contains("paths") || !call.args["paths"].is_array())
    return Error{"argument paths must be a list"};
  const nlohmann::json& paths = call.args["paths"];
  // The count is checked before any element is read, so an oversized list is refused without
  // copying its strings.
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
  return CallValue{TRY(resolvePath(segments, env.resourceDir)), std::nullopt};
}

CallResult readResourceText(const Call& call, const OperationEnv& env) {
  std::string path = TRY(stringArgument(call.args, "path"));
  FileTarget target = TRY(fileTarget(call.args.value("options", nlohmann::json()), env));
  return CallValue{nullptr, TRY(env.files.read(path, target.base, target.scope))};
}

// The body is the file's bytes; path and options travel beside it, the path percent-encoded.
CallResult writeResourceText(const Call& call, const OperationEnv& env) {
  // Unlike the other file calls, the content comes from the raw body, and the path and options
  // come from the headers map.
  if (!call.body) return Error{"missing body: the file's bytes travel as the call's raw body"};
  auto path = call.headers.find("path");
  if (path == call.headers.end()) return Error{"missing argument path"};
  // The path arrives percent-encoded; an escape GLib cannot decode leaves null and rejects the
  // call.
  g_autofree char* decoded = g_uri_unescape_string(path->second.c_str(), nullptr);
  if (!decoded) return Error{"argument path is not a percent-encoded path"};
  nlohmann::json options;
  if (auto text = call.headers.find("options"); text != call.headers.end()) {
    // Here options arrives as JSON text, is parsed with `parseBoundedJson`, and is then checked by
    // `fileTarget` exactly like the options member of other file calls.
    options = TRY(parseBoundedJson(text->second));
  }
  FileTarget target = TRY(fileTarget(options, env));
  TRY(env.files.write(decoded, target.base, target.scope, *call.body));
  return nothing();
}

// The page keeps an unusable settings file aside with it, never in place of one kept before. Both paths
// are checked like any file path. Answers the name taken, or null when there was nothing to keep.
CallResult keepResourceFileAside(const Call& call, const OperationEnv& env) {
  std::string from = TRY(stringArgument(call.args, "from"));
  std::string to = TRY(stringArgument(call.args, "to"));
  FileTarget target = TRY(fileTarget(call.args.value("options", nlohmann::json()), env));
  std::optional<std::string> kept = TRY(env.files.keepAside(from, to, target.base, target.scope));
  // A kept name goes back as a JSON string; having no file to keep answers JSON null.
  return CallValue{kept ? nlohmann::json(*kept) : nlohmann::json(nullptr), std::nullopt};
}

CallResult windowOuterSize(const Call& call, const OperationEnv& env) {
  std::string label = TRY(stringArgument(call.args, "label"));
  WindowSize size = TRY(env.windows.outerSize(label));
  // Answers an object such as {"width": 1280, "height": 800}, in the device pixels that WindowHost
  // reports.
  return CallValue{{{"width", size.width}, {"height", size.height}}, std::nullopt};
}

CallResult windowScaleFactor(const Call& call, const OperationEnv& env) {
  std::string label = TRY(stringArgument(call.args, "label"));
  return CallValue{TRY(env.windows.scaleFactor(label)), std::nullopt};
}

CallResult setWindowTitle(const Call& call, const OperationEnv& env) {
  std::string label = TRY(stringArgument(call.args, "label"));
  std::string title = TRY(stringArgument(call.args, "title"));
  // The window system takes the title as C text, which would end at a NUL.
  if (title.find('\0') != std::string::npos) return Error{"argument title must not hold a NUL character"};
  TRY(env.windows.setTitle(label, title));
  return nothing();
}

CallResult showWindow(const Call& call, const OperationEnv& env) {
  std::string label = TRY(stringArgument(call.args, "label"));
  TRY(env.windows.show(label));
  return nothing();
}

CallResult setWindowSize(const Call& call, const OperationEnv& env) {
  std::string label = TRY(stringArgument(call.args, "label"));
  double width = TRY(numberArgument(call.args, "width"));
  double height = TRY(numberArgument(call.args, "height"));
  TRY(env.windows.setSize(label, {width, height}));
  return nothing();
}

CallResult openExternal(const Call& call, const OperationEnv& env) {
  std::string url = TRY(stringArgument(call.args, "url"));
  std::optional<std::string> program;
  // A missing or null "with" leaves program empty; any other value must be a string.
  if (call.args.contains("with") && !call.args["with"].is_null()) {
    program = TRY(stringArgument(call.args, "with"));
  }
  // The URL is checked against the link-opener scope, and what gets opened is the string
  // `checkUrl` answers, not the raw argument.
  std::string checked = TRY(checkUrl(env.policy.linkOpenerScope, url, program));
  TRY(env.windows.openUrl(checked));
  return nothing();
}

// Every name in this table is unique, and `find` returns the entry with that name only if its
// extension is enabled. onWorker is true exactly for the three file operations.
constexpr Operation operations[] = {
    {"resolveResourceDir", builtIn, false, resolveResourceDir},
    {"resolvePath", builtIn, false, resolvePathSegments},
    {"readResourceText", fileAccessExtension, true, readResourceText},
    {"writeResourceText", fileAccessExtension, true, writeResourceText},
    {"keepResourceFileAside", fileAccessExtension, true, keepResourceFileAside},
    {"windowOuterSize", builtIn, false, windowOuterSize},
    {"windowScaleFactor", builtIn, false, windowScaleFactor},
    {"setWindowTitle", builtIn, false, setWindowTitle},
    {"showWindow", builtIn, false, showWindow},
    {"setWindowSize", builtIn, false, setWindowSize},
    {"openExternal", linkOpenerExtension, false, openExternal},
};

}  // namespace

struct CallDispatcher::State {
  const AccessPolicy& policy;
  fs::path resourceDir;
  std::vector<std::string> extensions;
  WindowHost& windows;
  WorkerRunner worker;
  std::shared_ptr<ResourceFiles> files;

  // A linear scan of eleven entries; a name whose extension is not enabled answers as if it were
  // unknown.
  const Operation* find(std::string_view name) const {
    for (const Operation& operation : operations) {
      bool enabled = operation.extension.empty() ||
                     std::find(extensions.begin(), extensions.end(), operation.extension) != extensions.end();
      if (operation.name == name && enabled) return &operation;
    }
    return nullptr;
  }
};

CallDispatcher::CallDispatcher(const AccessPolicy& policy, fs::path resourceDir,
                               std::vector<std::string> extensions, WindowHost& windows, WorkerRunner worker)
    : state_(new State{policy, resourceDir, std::move(extensions), windows, std::move(worker),
                       std::make_shared<ResourceFiles>(resourceDir)}) {
  // What interrupted writes of an earlier run left goes at start, off the main thread.
  state_->worker(
      [files = state_->files] {
        // The captured shared_ptr keeps the ResourceFiles alive for this job, and the done
        // callback ignores its result.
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
  // The policy check comes before the table lookup, so a command the policy refuses answers with
  // `checkCall`'s error even when no operation has that name.
  if (!grants) return reply(Error{grants.error()});
  const Operation* operation = state_->find(call.command);
  // A command the policy allows but no enabled operation implements answers `commandNotAllowed`.
  if (!operation) return reply(commandNotAllowed(call.command));

  // env sits in a shared_ptr so the worker job can hold it after `dispatch` returns.
  auto env = std::make_shared<OperationEnv>(OperationEnv{
      state_->policy, state_->resourceDir, std::move(grants).value(), state_->windows, *state_->files});
  if (!operation->onWorker) return reply(operation->run(call, *env));
  // The call is moved into a shared_ptr because the job is stored in a std::function, which needs
  // a copyable lambda. Copying the pointer avoids copying a file-sized body.
  auto shared = std::make_shared<Call>(std::move(call));
  state_->worker([operation, shared, env] { return operation->run(*shared, *env); }, std::move(reply));
}

}  // namespace shell
