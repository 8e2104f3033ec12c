// Calls as the bridge posts them, and answers as it reads them.
#include "shell/core/call_message.h"

#include <gtest/gtest.h>

#include "shell/core/json_limits.h"

namespace shell {
namespace {

using nlohmann::json;

// Builds depth opening brackets followed by as many closing ones, so nested(3) is "[[[]]]", an
// array nested three deep; the tests set it under "a" to probe the depth limit.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Wraps the argument text, unquoted and unchecked, into a setWindowTitle call with empty headers
// and no body key, so texts such as "5" or "[]" reach the args check as they stand.
std::string message(const std::string& args) {
  return R"({"command":"setWindowTitle","args":)" + args + R"(,"headers":{}})";
}

TEST(CallMessage, DecodesTheBridgesShape) {
  const std::string text =
      R"({"command":"writeResourceText","args":{"a":[1]},"headers":{"path":"viewer.sav"},"body":"eA=="})";
  // The body is passed beside the text: "aGk=" decodes to the two bytes 'h' and 'i', while the
  // "body" key inside the JSON plays no part.
  Result<Call> call = decodeCallMessage(text, "aGk=");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call.value().command, "writeResourceText");
  EXPECT_EQ(call.value().args, (json{{"a", {1}}}));
  EXPECT_EQ(call.value().headers, (std::map<std::string, std::string>{{"path", "viewer.sav"}}));
  EXPECT_EQ(call.value().body, (std::vector<std::uint8_t>{'h', 'i'}))
      << "only the body beside the text counts";

  Result<Call> bodiless = decodeCallMessage(message("{}"));
  ASSERT_TRUE(bodiless.ok()) << bodiless.error();
  EXPECT_FALSE(bodiless.value().body) << "no body is not an empty body";
  // An empty Base64 string is a body that is present with zero bytes, so the optional holds an
  // empty vector rather than nothing.
  Result<Call> empty = decodeCallMessage(message("{}"), "");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty.value().body, std::vector<std::uint8_t>{});
}

TEST(CallMessage, RefusesEveryOtherShapeWithAText) {
  struct Case {
    std::string text;
    std::optional<std::string> body;
    std::string error;
  };
  // Unpadded 'A's decode three bytes per four characters, giving 3 * (maxTransferBytes / 3 + 1)
  // bytes; since maxTransferBytes / 3 * 3 is at least maxTransferBytes - 2, that is always at
  // least one byte over the limit.
  const std::string tooLarge = std::string((maxTransferBytes / 3 + 1) * 4, 'A');
  // The Base64 cases cover missing padding, '=' inside a group, too much padding, padding followed
  // by more text, whitespace, the URL-safe '-', and NULs after a complete group.
  const Case cases[] = {
      {"", {}, "call arguments are not valid JSON"},
      {R"({"command":)", {}, "call arguments are not valid JSON"},
      {message("{}") + std::string(1, '\0'), {}, "call arguments are not valid JSON"},
      {"\"setWindowTitle\"", {}, "malformed call: not an object"},
      {R"([{"command":"showWindow"}])", {}, "malformed call: not an object"},
      {R"({"args":{},"headers":{}})", {}, "malformed call: command must be a string"},
      {R"({"command":["showWindow"],"args":{},"headers":{}})",
       {},
       "malformed call: command must be a string"},
      {R"({"command":"showWindow","headers":{}})", {}, "malformed call: args must be an object"},
      {message("5"), {}, "malformed call: args must be an object"},
      {message("null"), {}, "malformed call: args must be an object"},
      {message("[]"), {}, "malformed call: args must be an object"},
      {message("\"text\""), {}, "malformed call: args must be an object"},
      {R"({"command":"showWindow","args":{}})", {}, "malformed call: headers must be an object"},
      {R"({"command":"showWindow","args":{},"headers":["path"]})",
       {},
       "malformed call: headers must be an object"},
      {R"({"command":"showWindow","args":{},"headers":{"path":null}})",
       {},
       "malformed call: header path must be a string"},
      {message("{}"), "aGk", "malformed call: body is not valid Base64"},
      {message("{}"), "aG=k", "malformed call: body is not valid Base64"},
      {message("{}"), "a===", "malformed call: body is not valid Base64"},
      {message("{}"), "aGk=aGk=", "malformed call: body is not valid Base64"},
      {message("{}"), "aGk\n", "malformed call: body is not valid Base64"},
      {message("{}"), "aG k", "malformed call: body is not valid Base64"},
      {message("{}"), "aGk-", "malformed call: body is not valid Base64"},
      {message("{}"), std::string("aGk=\0\0\0\0", 8), "malformed call: body is not valid Base64"},
      {message("{}"), tooLarge, "call body too large"},
      {message(R"({"a":)" + nested(64) + "}"), {}, "call arguments nested too deeply"},
      {message(R"({"a":)" + nested(100000) + "}"), {}, "call arguments nested too deeply"},
      {message(R"({"title":")" + std::string(maxJsonBytes, 'x') + "\"}"), {}, "call arguments too large"},
  };
  // Each case must fail with exactly its own text; the diagnostics cut the input to 120 and 20
  // characters so the huge cases don't flood the output.
  for (const Case& c : cases) {
    Result<Call> call = decodeCallMessage(c.text, c.body);
    ASSERT_FALSE(call.ok()) << c.text.substr(0, 120) << " " << c.body.value_or("").substr(0, 20);
    EXPECT_EQ(call.error(), c.error) << c.text.substr(0, 120) << " " << c.body.value_or("").substr(0, 20);
  }
}

TEST(CallMessage, LimitsLeaveRoomForTheLargestAllowedCall) {
  // With 63 nested arrays the call is accepted, while the refusal cases reject 64, so the depth
  // limit falls exactly between them.
  Result<Call> deep = decodeCallMessage(message(R"({"a":)" + nested(63) + "}"));
  EXPECT_TRUE(deep.ok()) << deep.error();

  // A body of exactly the limit, beside arguments of nearly theirs.
  std::string base64((maxTransferBytes + 2) / 3 * 4, 'A');
  // The final '=' makes the last group decode to two bytes, so the body is (maxTransferBytes + 2)
  // / 3 * 3 - 1 bytes long, which the check below requires to equal the limit.
  base64.replace(base64.size() - 1, 1, "=");
  // Leaves 100 bytes for the call's wrapping around the title, keeping the whole text just under
  // maxJsonBytes.
  const std::string title(maxJsonBytes - 100, 'x');
  Result<Call> full = decodeCallMessage(message(R"({"title":")" + title + "\"}"), base64);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full.value().body->size(), maxTransferBytes);
}

TEST(CallReply, CarriesAValueBytesOrAnError) {
  struct Case {
    CallResult result;
    json reply;
  };
  // Bytes go out as Base64: '{', '}', 0 and 0xff encode to "e30A/w==", and an empty vector gives
  // "" rather than a null value.
  const Case cases[] = {
      {CallValue{nullptr, std::nullopt}, {{"value", nullptr}}},
      {CallValue{{{"width", 1875.5}}, std::nullopt}, {{"value", {{"width", 1875.5}}}}},
      {CallValue{nullptr, std::vector<std::uint8_t>{'{', '}', 0, 0xff}}, {{"bytes", "e30A/w=="}}},
      {CallValue{nullptr, std::vector<std::uint8_t>{}}, {{"bytes", ""}}},
      {Error{"Command x not allowed by ACL"}, {{"error", "Command x not allowed by ACL"}}},
      // A refused path from the page need not be UTF-8; the answer still goes out.
      {Error{"forbidden path: /a\xff"}, {{"error", "forbidden path: /a\xef\xbf\xbd"}}},
      {CallValue{"/a\xc3", std::nullopt}, {{"value", "/a\xef\xbf\xbd"}}},
  };
  for (const Case& c : cases) {
    std::string text = encodeCallReply(c.result);
    // The reply is compared after parsing, so key order and spacing in encodeCallReply's text do
    // not matter.
    EXPECT_EQ(json::parse(text), c.reply) << text;
  }
}

}  // namespace
}  // namespace shell
