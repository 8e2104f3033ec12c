#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  FileBody(FileBody&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  FileBody& operator=(FileBody&& other) noexcept {
    std::swap(fd_, other.fd_);
    size_ = other.size_;
    return *this;
  }
  ~FileBody() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Hands the descriptor to a new owner (a stream that closes it).
  int release() { return std::exchange(fd_, -1); }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_;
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
