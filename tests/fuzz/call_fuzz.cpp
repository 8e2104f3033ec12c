// Fuzzes the call channel's decoding and the dispatch behind it, with the URL check of openExternal, and
// the range parser of the asset handler. Whatever the input: every call is answered exactly once with an
// answer the bridge can read, nothing handed to the opener holds a control byte, a space or DEL or lies
// outside the four schemes, no title holds a NUL, and every planned range lies within the file, merged
// and in order.
//
// An input is the call's JSON text, then (after a NUL byte, if any) the Base64 body sent beside it; the
// whole input is also tried as the URL of an openExternal call and as a "range" header.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "lib/access_policy_config.h"
#include "shell/core/byte_ranges.h"
#include "shell/core/call_dispatcher.h"
#include "shell/core/call_message.h"
#include "shell/core/extensions.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  abort();
}

constexpr std::string_view openedSchemes[] = {"mailto:", "tel:", "http://", "https://"};

// What a scheme handler may be given: the four schemes of the scope, then no control byte, space or DEL.
void checkOpened(const std::string& url) {
  const bool inScope = std::any_of(std::begin(openedSchemes), std::end(openedSchemes),
                                   [&](std::string_view scheme) { return url.starts_with(scheme); });
  if (!inScope) fail("opened a URL outside the scope", url);
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte == 0x7f) fail("opened a URL holding a control byte or space", url);
  }
}

// The one window "main"; checks what the dispatcher hands to the window system.
class RecordingWindows : public shell::WindowHost {
 public:
  shell::Status setTitle(const std::string& label, const std::string& title) override {
    if (title.find('\0') != std::string::npos) fail("title with a NUL", title);
    return known(label);
  }
  shell::Status show(const std::string& label) override { return known(label); }
  shell::Result<shell::WindowSize> outerSize(const std::string& label) override {
    if (!known(label)) return shell::Error{"window not found"};
    return shell::WindowSize{1875, 1125};
  }
  shell::Result<double> scaleFactor(const std::string& label) override {
    if (!known(label)) return shell::Error{"window not found"};
    return 1.25;
  }
  shell::Status setSize(const std::string& label, shell::WindowSize) override { return known(label); }
  shell::Status openUrl(const std::string& url) override {
    checkOpened(url);
    return shell::success();
  }

 private:
  static shell::Status known(const std::string& label) {
    if (label != "main") return shell::Error{"window not found: " + label};
    return shell::success();
  }
};

// A resource directory of its own, with the settings file and one picture to read.
struct Layout {
  fs::path res;

  Layout() {
    std::string pattern = (fs::temp_directory_path() / "call-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp", pattern);
    res = fs::canonical(pattern);
    fs::create_directories(res / "png");
    std::ofstream(res / "viewer.sav") << R"({"soundMode":1})";
    std::ofstream(res / "png/a.png", std::ios::binary) << "\x89PNG\r\n\x1a\nfuzz";
  }
  ~Layout() {
    std::error_code ignored;
    fs::remove_all(res, ignored);
  }
};

// The answer as the bridge reads it: a JSON object with exactly one of its three members.
void checkReply(const shell::CallResult& result) {
  const std::string text = shell::encodeCallReply(result);
  const json reply = json::parse(text, nullptr, false);
  if (reply.is_discarded() || !reply.is_object() || reply.size() != 1) fail("unreadable reply", text);
  const bool readable = result ? reply.contains(result.value().bytes ? "bytes" : "value")
                               : reply.contains("error") && reply["error"].is_string();
  if (!readable) fail("reply of the wrong shape", text);
}

void dispatchOnce(shell::CallDispatcher& dispatcher, shell::Call call) {
  call.caller = {.windowLabel = "main", .webViewLabel = "main", .fromServedPage = true};
  const std::string command = call.command;
  int answers = 0;
  dispatcher.dispatch(std::move(call), [&](shell::CallResult result) {
    ++answers;
    checkReply(result);
  });
  if (answers != 1) fail("a call not answered exactly once", command);
}

void checkRanges(std::string_view header) {
  for (std::uint64_t size :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4096}, std::numeric_limits<std::uint64_t>::max()}) {
    const shell::RangePlan plan = shell::planRanges(header, size);
    if (plan.kind != shell::RangePlan::Kind::parts) {
      if (!plan.parts.empty()) fail("parts in a plan without parts", header);
      continue;
    }
    if (plan.parts.empty() || plan.parts.size() > shell::maxRanges) fail("part count", header);
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
      const shell::ByteRange& part = plan.parts[i];
      if (part.first > part.last || part.last >= size) fail("part outside the file", header);
      if (i > 0 && part.first <= plan.parts[i - 1].last + 1) fail("parts not merged in order", header);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Layout layout;
  static const shell::AccessPolicy policy = app::buildAccessPolicy();
  static RecordingWindows windows;
  static shell::CallDispatcher dispatcher(policy, layout.res,
                                          {shell::linkOpenerExtension, shell::fileAccessExtension}, windows,
                                          [](auto job, auto done) { done(job()); });

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  std::optional<std::string_view> body;
  if (split != std::string_view::npos) body = input.substr(split + 1);
  shell::Result<shell::Call> call = shell::decodeCallMessage(input.substr(0, split), body);
  if (call) {
    dispatchOnce(dispatcher, std::move(call).value());
  } else {
    checkReply(shell::Error{call.error()});
  }

  dispatchOnce(dispatcher, {.command = "openExternal", .args = {{"url", std::string(input)}}});
  checkRanges(input);
  return 0;
}
