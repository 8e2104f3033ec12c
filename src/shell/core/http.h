#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/unique_fd.h"

namespace shell {

struct HttpHeader {
  std::string name;
  std::string value;
};

// A request as our scheme handlers see it: the path still percent-encoded, without scheme and host.
struct HttpRequest {
  std::string method = "GET";
  std::string path;
  std::vector<HttpHeader> headers;

  // The value of the first header with this name (ASCII case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// An open file whose whole content is the body; the descriptor closes with the last owner.
class FileBody {
 public:
  FileBody(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  // Hands the descriptor to a new owner (a stream that closes it).
  int release() { return fd_.release(); }
  int fd() const { return fd_.get(); }
  std::uint64_t size() const { return size_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
};

// A response as a value; only the platform adapter turns it into a web-view object.
struct HttpResponse {
  int status = 200;
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
  // When set, the body is this file's content instead of `body`, streamed by the adapter.
  std::optional<FileBody> file;

  const std::string* header(std::string_view name) const;
};

}  // namespace shell
