/*
 * Looks up headers by name on requests and responses, comparing names without regard to ASCII
 * case. The first match wins: the request returns a copy of its value, the response a pointer into
 * its own header list.
 */
#include "shell/core/http.h"

#include <algorithm>

namespace shell {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Only 'A' to 'Z' are folded, by adding 32 ('C' 67 becomes 'c' 99); every other byte, those
  // above 127 included, must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (equalsIgnoringCase(h.name, name)) return h.value;
  }
  return std::nullopt;
}

const std::string* HttpResponse::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (equalsIgnoringCase(h.name, name)) return &h.value;
  }
  return nullptr;
}

}  // namespace shell
