#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/access_policy.h"
#include "shell/core/result.h"

namespace shell {

// Who made a call, as the shell knows it from the web view that delivered it (never from the payload).
struct Caller {
  std::string windowLabel;
  std::string webViewLabel;
  bool fromServedPage = false;  // the web view shows a page of our own origin
};

// One call from the page: a command name with JSON arguments (an object), and a raw body with named
// values beside it for a call that sends bytes.
struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::optional<std::vector<std::uint8_t>> body;
  std::map<std::string, std::string> headers;
  Caller caller;
};

// What a call answers: JSON, or raw bytes (a file's content).
struct CallValue {
  nlohmann::json json;
  std::optional<std::vector<std::uint8_t>> bytes;
};
using CallResult = Result<CallValue>;
using CallReply = std::function<void(CallResult)>;

struct WindowSize {
  double width = 0;
  double height = 0;
};

// The window operations of the platform; called on the main thread.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual Status setTitle(const std::string& label, const std::string& title) = 0;
  virtual Status show(const std::string& label) = 0;
  // Outer size, frame and title bar included, in device pixels.
  virtual Result<WindowSize> outerSize(const std::string& label) = 0;
  virtual Result<double> scaleFactor(const std::string& label) = 0;
  virtual Status setSize(const std::string& label, WindowSize logical) = 0;
  // Hands a checked URL to the system's default handler.
  virtual Status openUrl(const std::string& url) = 0;
};

// Runs `job` off the main thread, then `done` with its result back on the main thread.
using WorkerRunner = std::function<void(std::function<CallResult()> job, CallReply done)>;

// The one registry of the bridge's operations: checks every call against the policy, then runs it,
// window operations at once and file operations on a worker. Every call gets exactly one reply.
class CallDispatcher {
 public:
  CallDispatcher(const AccessPolicy& policy, std::filesystem::path resourceDir,
                 std::vector<std::string> extensions, WindowHost& windows, WorkerRunner worker);
  ~CallDispatcher();

  void dispatch(Call call, CallReply reply);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace shell
