// Calls as the page sends them, through the real policy and the real file operations.
#include "shell/core/call_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "lib/access_policy_config.h"
#include "shell/core/call_message.h"
#include "shell/core/extensions.h"
#include "shell/core/json_limits.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Call;
using shell::CallResult;

// Records what the page asked of the windows; knows only the window "main".
class RecordingWindows : public shell::WindowHost {
 public:
  // Only "main" exists. Any other label is refused and records nothing, so titles shows which
  // calls got through.
  shell::Status setTitle(const std::string& label, const std::string& title) override {
    if (label != "main") return shell::Error{"window not found: " + label};
    titles.push_back(title);
    return shell::success();
  }
  shell::Status show(const std::string&) override { return shell::success(); }
  // 1875 by 1125 at scale 1.25 is 1500 by 900 logical pixels; the size query is expected to hand
  // these device numbers back as they are.
  shell::Result<shell::WindowSize> outerSize(const std::string&) override {
    return shell::WindowSize{1875, 1125};
  }
  shell::Result<double> scaleFactor(const std::string&) override { return 1.25; }
  shell::Status setSize(const std::string&, shell::WindowSize) override { return shell::success(); }
  // Recorded URLs let tests check that refused openExternal calls opened nothing.
  shell::Status openUrl(const std::string& url) override {
    opened.push_back(url);
    return shell::success();
  }
  std::vector<std::string> titles, opened;
};

class CallDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel test processes apart. The folder holds an
    // empty png folder and a viewer.sav with known content, which later tests check to see that
    // nothing changed it.
    dir = fs::temp_directory_path() / ("viewer-dispatch-" + std::to_string(::getpid()));
    fs::create_directories(dir / "png");
    std::ofstream(dir / "viewer.sav") << "{\"soundMode\":1}";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A fresh dispatcher for each call, by default with both extensions.
  CallResult call(Call c, std::vector<std::string> extensions = {shell::linkOpenerExtension,
                                                                 shell::fileAccessExtension}) {
    // The runner runs each job at once and passes its result to done, so the reply has arrived by
    // the time dispatch returns.
    shell::CallDispatcher dispatcher(policy, dir, std::move(extensions), windows,
                                     [](auto job, auto done) { done(job()); });
    // A call without a caller gets {"main", "main", true}, the caller the policy admits.
    if (c.caller.windowLabel.empty()) c.caller = {"main", "main", true};
    std::optional<CallResult> answer;
    dispatcher.dispatch(std::move(c), [&](CallResult result) { answer = std::move(result); });
    EXPECT_TRUE(answer) << "every call gets a reply";
    // With no reply, the expectation above fails and an error result is returned, so the caller's
    // checks still run.
    return answer ? *answer : CallResult(shell::Error{"no reply"});
  }

  // A call as the bridge posts it, decoded and dispatched as the channel does: a "body" member stands for
  // the Base64 text the bridge sends beside the call's text.
  CallResult send(json message) {
    // The body member is taken out before encoding, so the call text holds no body and
    // decodeCallMessage receives it beside the text.
    std::optional<std::string> body;
    if (message.contains("body")) {
      body = message["body"].get<std::string>();
      message.erase("body");
    }
    shell::Result<Call> decoded = shell::decodeCallMessage(message.dump(), body);
    // A decoding error becomes the call's result, which is how transport errors reach the tests'
    // assertions.
    if (!decoded) return shell::Error{decoded.error()};
    return call(std::move(decoded).value());
  }

  // writeResourceText takes its percent-encoded path and its options from headers, with options as
  // JSON text inside a string, and the file's content from the raw body, not from args.
  static Call write(std::string encodedPath, std::string text) {
    return {.command = "writeResourceText",
            .body = std::vector<std::uint8_t>(text.begin(), text.end()),
            .headers = {{"path", encodedPath}, {"options", R"({"baseDir":"resource"})"}}};
  }

  std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The policy buildAccessPolicy gives the app, so admission here follows the same rules.
  shell::AccessPolicy policy = app::buildAccessPolicy();
  RecordingWindows windows;
  fs::path dir;
};

TEST_F(CallDispatcherTest, CallerComesFromTheDeliveringWebView) {
  struct Case {
    shell::Caller caller;
    bool admitted;
  };
  // Only the exact caller "main", "main" with true is admitted. Another label, false in place of
  // true, or another case is refused with the ACL text, so of four calls one title is recorded.
  for (const Case& c : {Case{{"main", "main", true}, true}, Case{{"other", "other", true}, false},
                        Case{{"main", "main", false}, false}, Case{{"Main", "Main", true}, false}}) {
    CallResult result =
        call({.command = "setWindowTitle", .args = {{"label", "main"}, {"title", "t"}}, .caller = c.caller});
    EXPECT_EQ(result.ok(), c.admitted) << c.caller.windowLabel;
    if (!c.admitted) EXPECT_EQ(result.error(), "Command setWindowTitle not allowed by ACL");
  }
  EXPECT_EQ(windows.titles, std::vector<std::string>{"t"});
}

TEST_F(CallDispatcherTest, MalformedCallsAreRejectedWithAText) {
  struct Case {
    Call call;
    std::string error;
  };
  // An empty expected error requires only a refusal, without fixing its text. An unknown command
  // fails at the policy, and an array as args has no label member.
  std::vector<Case> cases = {
      {{.command = "eraseDisk"}, "Command eraseDisk not allowed by ACL"},
      {{.command = "setWindowTitle", .args = {{"label", "main"}, {"title", 42}}},
       "argument title must be a string"},
      {{.command = "setWindowTitle", .args = {{"label", "main"}}}, "missing argument title"},
      {{.command = "setWindowTitle", .args = json::array({1, 2})}, "missing argument label"},
      {{.command = "resolvePath", .args = {{"paths", "x"}}}, "argument paths must be a list"},
      {{.command = "resolveResourceDir", .args = {{"directory", "home"}}}, ""},
      {{.command = "readResourceText",
        .args = {{"path", "viewer.sav"}, {"options", {{"baseDir", "desktop"}}}}},
       ""},
      {{.command = "setWindowSize", .args = {{"label", "main"}, {"width", "wide"}, {"height", 1}}},
       "argument width must be a number"},
      {{.command = "openExternal", .args = {{"url", "file:///etc/passwd"}}},
       "Not allowed to open url file:///etc/passwd"},
      {{.command = "openExternal", .args = {{"url", "https://example.org/"}, {"with", "firefox"}}},
       "Not allowed to open url https://example.org/ with firefox"},
  };
  for (Case& c : cases) {
    std::string command = c.call.command;
    CallResult result = call(std::move(c.call));
    ASSERT_FALSE(result.ok()) << command;
    if (!c.error.empty()) EXPECT_EQ(result.error(), c.error) << command;
  }
  // Neither refused openExternal call may have opened anything.
  EXPECT_TRUE(windows.opened.empty());
}

TEST_F(CallDispatcherTest, EveryOperationRefusesWrongTypedArguments) {
  const json saveHeaders = {{"path", "viewer.sav"}, {"options", R"({"baseDir":"resource"})"}};
  // Two hundred thousand one-character segments must be refused by the same segment count check as
  // 300 empty ones.
  const json manySegments(200000, "a");
  struct Case {
    json message;
    std::string error;
  };
  // Each wrong shape gets its own text: a number where a string belongs, a string or an object
  // where a list belongs, an object inside a list, a null label and options that are not an
  // object. Paths are limited to 4096 characters and 256 segments, and a title may not hold NUL.
  const Case cases[] = {
      {{{"command", "resolveResourceDir"}, {"args", {{"directory", 5}}}},
       "argument directory must be a string"},
      {{{"command", "resolvePath"}, {"args", {{"paths", {"/a", 5}}}}}, "argument paths must hold strings"},
      {{{"command", "resolvePath"}, {"args", {{"paths", {{"a", "b"}}}}}}, "argument paths must be a list"},
      {{{"command", "resolvePath"}, {"args", {{"paths", json::array({"/" + std::string(5000, 'a')})}}}},
       "argument paths is longer than 4096 characters"},
      {{{"command", "resolvePath"}, {"args", {{"paths", json(300, "")}}}},
       "argument paths holds more than 256 segments"},
      {{{"command", "resolvePath"}, {"args", {{"paths", manySegments}}}},
       "argument paths holds more than 256 segments"},
      {{{"command", "readResourceText"}, {"args", {{"path", 5}}}}, "argument path must be a string"},
      {{{"command", "readResourceText"}, {"args", {{"path", "viewer.sav"}, {"options", 5}}}},
       "options must be an object"},
      {{{"command", "readResourceText"}, {"args", {{"path", "viewer.sav"}, {"options", {{"baseDir", 5}}}}}},
       "argument baseDir must be a string"},
      {{{"command", "writeResourceText"}, {"args", json::object()}, {"headers", saveHeaders}},
       "missing body: the file's bytes travel as the call's raw body"},
      {{{"command", "writeResourceText"},
        {"args", json::object()},
        {"headers", json::object()},
        {"body", "eA=="}},
       "missing argument path"},
      {{{"command", "writeResourceText"},
        {"args", json::object()},
        {"headers", {{"path", "viewer.sav"}, {"options", "{"}}},
        {"body", "eA=="}},
       "call arguments are not valid JSON"},
      {{{"command", "writeResourceText"},
        {"args", json::object()},
        {"headers", {{"path", "viewer.sav"}, {"options", "5"}}},
        {"body", "eA=="}},
       "options must be an object"},
      // What the bridge sends for invoke("writeResourceText", 5, {headers}).
      {{{"command", "writeResourceText"}, {"args", 5}, {"headers", saveHeaders}},
       "malformed call: args must be an object"},
      {{{"command", "writeResourceText"},
        {"args", json::object()},
        {"headers", saveHeaders},
        {"body", "e30*"}},
       "malformed call: body is not valid Base64"},
      {{{"command", "writeResourceText"},
        {"args", json::object()},
        {"headers", {{"path", 5}}},
        {"body", "eA=="}},
       "malformed call: header path must be a string"},
      {{{"command", "windowOuterSize"}, {"args", {{"label", 5}}}}, "argument label must be a string"},
      {{{"command", "windowScaleFactor"}, {"args", json::object()}}, "missing argument label"},
      {{{"command", "setWindowTitle"}, {"args", {{"label", "main"}, {"title", std::string("a\0b", 3)}}}},
       "argument title must not hold a NUL character"},
      {{{"command", "setWindowTitle"}, {"args", {{"label", "main"}, {"title", {"t"}}}}},
       "argument title must be a string"},
      {{{"command", "showWindow"}, {"args", {{"label", nullptr}}}}, "argument label must be a string"},
      {{{"command", "setWindowSize"}, {"args", {{"label", "main"}, {"width", 1}, {"height", true}}}},
       "argument height must be a number"},
      {{{"command", "openExternal"}, {"args", {{"url", 5}}}}, "argument url must be a string"},
      {{{"command", "openExternal"}, {"args", {{"url", "https://example.org/"}, {"with", 5}}}},
       "argument with must be a string"},
  };
  for (const Case& c : cases) {
    json message = c.message;
    // Messages without headers get an empty headers object, so only the cases about headers set
    // them.
    if (!message.contains("headers")) message["headers"] = json::object();
    CallResult result = send(message);
    ASSERT_FALSE(result.ok()) << message.dump().substr(0, 200);
    EXPECT_EQ(result.error(), c.error) << message.dump().substr(0, 200);
  }
  // None of the refused calls may have changed the save file, set a title or opened a URL.
  EXPECT_EQ(fileText(dir / "viewer.sav"), "{\"soundMode\":1}");
  EXPECT_TRUE(windows.titles.empty());
  EXPECT_TRUE(windows.opened.empty());
}

TEST_F(CallDispatcherTest, BodiesArriveAsTheBytesThePageSent) {
  struct Case {
    std::string body;  // Base64, as the bridge sends it
    std::string written;
  };
  // An empty body writes an empty file, and NUL, 0xFF and newline bytes arrive unchanged, so
  // bodies are handled as bytes, not text.
  for (const Case& c : {Case{"", ""}, Case{"aGk=", "hi"}, Case{"5pu444GE44GfIOKckw==", "書いた ✓"},
                        Case{"AP8K", std::string("\0\xff\n", 3)}}) {
    CallResult result = send({{"command", "writeResourceText"},
                              {"args", json::object()},
                              {"headers", {{"path", "viewer.sav"}, {"options", R"({"baseDir":"resource"})"}}},
                              {"body", c.body}});
    ASSERT_TRUE(result.ok()) << c.body << ": " << result.error();
    EXPECT_EQ(fileText(dir / "viewer.sav"), c.written) << c.body;
  }
}

TEST_F(CallDispatcherTest, ReadsAndWritesFilesOfTheResourceDirectory) {
  CallResult read = call({.command = "readResourceText",
                          .args = {{"path", "viewer.sav"}, {"options", {{"baseDir", "resource"}}}}});
  ASSERT_TRUE(read.ok()) << read.error();
  // readResourceText answers in bytes, not in json.
  ASSERT_TRUE(read.value().bytes);
  EXPECT_EQ(std::string(read.value().bytes->begin(), read.value().bytes->end()), "{\"soundMode\":1}");

  ASSERT_TRUE(call(write("viewer.sav", "{\"soundMode\":2}")).ok());
  EXPECT_EQ(fileText(dir / "viewer.sav"), "{\"soundMode\":2}");
  // "png%2Fnew%20file.txt" decodes once to "png/new file.txt", so a header path may name a
  // subfolder and an escaped space.
  ASSERT_TRUE(call(write("png%2Fnew%20file.txt", "x")).ok());
  EXPECT_EQ(fileText(dir / "png" / "new file.txt"), "x");
}

TEST_F(CallDispatcherTest, KeepsAFileOfTheResourceDirectoryAside) {
  const json resource = {{"baseDir", "resource"}};
  const Call keep{.command = "keepResourceFileAside",
                  .args = {{"from", "viewer.sav"}, {"to", "viewer.sav.bak"}, {"options", resource}}};
  // answer() gives the returned name on success and the error text otherwise, so one comparison
  // covers both outcomes.
  const auto answer = [&] {
    CallResult kept = call(keep);
    return kept ? kept.value().json : json(kept.error());
  };
  // The first copy is named .bak. With that name taken and the file changed, the next gets .1. A
  // third call, with the file unchanged since the second, answers null.
  EXPECT_EQ(answer(), "viewer.sav.bak");
  std::ofstream(dir / "viewer.sav") << "{\"soundMode\":2}";
  EXPECT_EQ(answer(), "viewer.sav.bak.1");
  EXPECT_EQ(answer(), nullptr);
  // Each copy holds the content viewer.sav had when that copy was made.
  EXPECT_EQ(fileText(dir / "viewer.sav.bak"), "{\"soundMode\":1}");
  EXPECT_EQ(fileText(dir / "viewer.sav.bak.1"), "{\"soundMode\":2}");

  struct Case {
    json args;
    std::string error;
  };
  // ".." gets a text telling how to rewrite the path, an absolute path is forbidden, and an
  // unknown base directory is named in its error.
  const std::vector<Case> refusals = {
      {{{"to", "x.sav"}, {"options", resource}}, "missing argument from"},
      {{{"from", "viewer.sav.bak"}, {"to", 7}, {"options", resource}}, "argument to must be a string"},
      {{{"from", "viewer.sav.bak"}, {"to", "x.sav"}, {"options", {{"baseDir", "home"}}}},
       "unknown base directory: home"},
      {{{"from", "viewer.sav.bak"}, {"to", "../x.sav"}, {"options", resource}},
       "unsafe path ../x.sav: rewrite the path without \"..\" components"},
      {{{"from", "viewer.sav.bak"}, {"to", "/tmp/x.sav"}, {"options", resource}},
       "forbidden path: /tmp/x.sav"},
  };
  for (const Case& c : refusals) {
    CallResult result = call({.command = "keepResourceFileAside", .args = c.args});
    ASSERT_FALSE(result.ok()) << c.args.dump();
    EXPECT_EQ(result.error(), c.error);
  }
  // No refusal may have touched the copy made first.
  EXPECT_EQ(fileText(dir / "viewer.sav.bak"), "{\"soundMode\":1}");
}

// The leftovers of writes cut short go at start, on a worker, before any call is made.
TEST_F(CallDispatcherTest, StartRemovesWhatInterruptedWritesLeft) {
  // A leftover named after viewer.sav with the .viewer-tmp suffix, holding half-written content.
  std::ofstream(dir / "viewer.sav.0123456789abcdef.viewer-tmp") << "{\"soundMo";
  std::vector<std::function<CallResult()>> jobs;
  // This runner only stores jobs, so the leftover survives construction and goes only when the one
  // queued job runs.
  shell::CallDispatcher dispatcher(policy, dir, {shell::fileAccessExtension}, windows,
                                   [&](auto job, auto) { jobs.push_back(std::move(job)); });
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "viewer.sav.0123456789abcdef.viewer-tmp"));
  EXPECT_TRUE(jobs.front()().ok());
  EXPECT_FALSE(fs::exists(dir / "viewer.sav.0123456789abcdef.viewer-tmp"));
  // Removing the leftover leaves the file it was named after unchanged.
  EXPECT_EQ(fileText(dir / "viewer.sav"), "{\"soundMode\":1}");
}

TEST_F(CallDispatcherTest, FileOperationsStayInsideTheResourceDirectory) {
  for (const char* path :
       {"..%2Fescaped.txt", "png%2F..%2F..%2Fescaped.txt", "%2Ftmp%2Fescaped.txt", "a%00b"}) {
    EXPECT_FALSE(call(write(path, "x")).ok()) << path;
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));

  // An absolute path given to readResourceText without options is refused as forbidden.
  CallResult outside = call({.command = "readResourceText", .args = {{"path", "/etc/hostname"}}});
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "forbidden path: /etc/hostname");
}

TEST_F(CallDispatcherTest, OperationsOfAnExtensionNeedItRegistered) {
  Call open{.command = "openExternal", .args = {{"url", "https://example.org/"}}};
  // With only file access registered, openExternal is refused; with the default pair it succeeds,
  // so the URL is recorded once, by the second call.
  EXPECT_FALSE(call(open, {shell::fileAccessExtension}).ok());
  EXPECT_TRUE(call(open).ok());
  EXPECT_EQ(windows.opened, std::vector<std::string>{"https://example.org/"});
}

TEST_F(CallDispatcherTest, WindowQueriesAnswerInDevicePixels) {
  CallResult size = call({.command = "windowOuterSize", .args = {{"label", "main"}}});
  ASSERT_TRUE(size.ok());
  // The sizes come back as doubles, exactly as the window host reported them.
  EXPECT_EQ(size.value().json, (json{{"width", 1875.0}, {"height", 1125.0}}));
  EXPECT_EQ(call({.command = "windowScaleFactor", .args = {{"label", "main"}}}).value().json, 1.25);
}

TEST(BoundedJson, RefusesWhatWouldStrainTheParser) {
  EXPECT_TRUE(shell::parseBoundedJson(R"({"a":[1,{"b":"[[[["}]})").ok())
      << "brackets inside strings do not nest";
  // Ten thousand levels of nesting, a 2 MiB string and text cut off mid-object are each refused,
  // so depth, length and syntax are all checked.
  EXPECT_FALSE(shell::parseBoundedJson(std::string(10000, '[') + std::string(10000, ']')).ok());
  EXPECT_FALSE(shell::parseBoundedJson("\"" + std::string(2 * 1024 * 1024, 'x') + "\"").ok());
  EXPECT_FALSE(shell::parseBoundedJson("{\"a\":").ok());
}

}  // namespace
