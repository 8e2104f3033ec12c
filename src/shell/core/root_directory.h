#pragma once

#include <filesystem>
#include <memory>
#include <variant>

#include "shell/core/unique_fd.h"

namespace shell {

// An open descriptor, or the errno that kept it shut.
using Opened = std::variant<UniqueFd, int>;

// A folder held open, through which everything below it is reached one real name after another. A
// check of a path says nothing about the open that follows: a folder on the way may be swapped for a
// link in between. Opened through this handle, a link anywhere on the way is refused instead.
class RootDirectory {
 public:
  // Holds the canonical form of `folder` open. When it can't be opened, every open below it fails
  // with the errno of that failure.
  static std::shared_ptr<const RootDirectory> open(const std::filesystem::path& folder);

  // The canonical path of the folder: the form in which paths below it are written.
  const std::filesystem::path& path() const { return path_; }

  // Opens the absolute `path` with the open(2) `flags` (no O_CREAT). It must lie below path() by
  // components, or be path() itself (EXDEV otherwise); a symbolic link on the way, the last name
  // included, is refused with ELOOP.
  Opened openBelow(const std::filesystem::path& path, int flags) const;

 private:
  RootDirectory(std::filesystem::path path, UniqueFd fd, int openError)
      : path_(std::move(path)), fd_(std::move(fd)), openError_(openError) {}

  std::filesystem::path path_;
  UniqueFd fd_;
  int openError_;
};

// What openBelow falls back to where the kernel has no openat2: the relative `below` opened from
// `folder` one component at a time, none of them followed when it is a link.
Opened openOneByOne(int folder, const std::filesystem::path& below, int flags);

}  // namespace shell
