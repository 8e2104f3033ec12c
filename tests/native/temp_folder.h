/*
 * TempFolder makes a unique folder under the system temporary directory, hands out its canonical
 * path, writes files and symbolic links below it, and deletes the whole tree when it is destroyed.
 * readText reads a file back whole.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "viewer-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The path is kept canonical so tests can compare it with paths a canonicalising scope
    // returns, even where the temporary directory is reached through a link.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Owner rights are added to the top folder before remove_all. Errors are collected instead of
    // thrown, because the destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `relative`, creating the folders in front of it.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  std::filesystem::path link(const std::filesystem::path& relative,
                             const std::filesystem::path& target) const {
    std::filesystem::path at = path_ / relative;
    std::filesystem::create_directories(at.parent_path());
    // The target is stored as given, so a relative target is resolved from the link's own folder.
    std::filesystem::create_symlink(target, at);
    return at;
  }

 private:
  std::filesystem::path path_;
};

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
