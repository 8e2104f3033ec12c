#include "shell/core/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "shell/core/file_rights.h"
#include "temp_folder.h"

// What the shell's draws from getrandom answer (the test binary is linked with --wrap=getrandom): the
// real draw, unless a test forces an answer.
struct RandomDraw {
  ssize_t result;
  int error;
};
std::optional<RandomDraw> forcedRandomDraw;

extern "C" ssize_t __real_getrandom(void* buffer, size_t length, unsigned int flags);
extern "C" ssize_t __wrap_getrandom(void* buffer, size_t length, unsigned int flags) {
  if (!forcedRandomDraw) return __real_getrandom(buffer, length, flags);
  errno = forcedRandomDraw->error;
  return forcedRandomDraw->result;
}

// What the shell's openat calls meet (the test binary is linked with --wrap=openat): the real call,
// after which `fileMade`, where a test sets it, sees each file a call makes as it is made. A call for a
// file without a name fails as on a file system without them while `unnamedFilesRefused` holds, and
// one for the name `refusedOpen` gives fails with its errno.
std::function<void(int fd)> fileMade;
bool unnamedFilesRefused = false;
struct RefusedOpen {
  std::string name;
  int error;
};
std::optional<RefusedOpen> refusedOpen;

// What the shell's reads of a file's bytes answer (linked with --wrap=pread): the real read, unless a
// test forces an error.
std::optional<int> forcedReadError;

extern "C" ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  if (!forcedReadError) return __real_pread(fd, buffer, count, offset);
  errno = *forcedReadError;
  return -1;
}

extern "C" int __real_openat(int at, const char* path, int flags, ...);
extern "C" int __wrap_openat(int at, const char* path, int flags, ...) {
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  if (unnamed && unnamedFilesRefused) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (refusedOpen && refusedOpen->name == path) {
    errno = refusedOpen->error;
    return -1;
  }
  const bool makes = unnamed || (flags & O_CREAT) != 0;
  mode_t mode = 0;
  if (makes) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  const int fd = __real_openat(at, path, flags, mode);
  if (fd >= 0 && makes && fileMade) fileMade(fd);
  return fd;
}

namespace shell {
namespace {

namespace fs = std::filesystem;

const PathScope fileAccessScope{.allow = {"*", "", "**"}, .deny = {}};

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct SegmentsCase {
  std::vector<std::string> segments;
  std::string resolved;  // empty: an error
};

void PrintTo(const SegmentsCase& c, std::ostream* out) { *out << testing::PrintToString(c.segments); }

class ResolvePath : public testing::TestWithParam<SegmentsCase> {};

// A resource directory whose own path holds a "\", a legal character of a Linux name.
const fs::path backslashed = "/srv/a\\b/app";

TEST_P(ResolvePath, JoinsAndNormalisesLexically) {
  Result<std::string> result = resolvePath(GetParam().segments, backslashed);
  if (GetParam().resolved.empty()) {
    EXPECT_FALSE(result.ok());
  } else {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), GetParam().resolved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePath,
    testing::Values(SegmentsCase{{"/app", "./png/r20200101.png"}, "/app/png/r20200101.png"},
                    SegmentsCase{{"/app/", "./viewerData/r1_a.png"}, "/app/viewerData/r1_a.png"},
                    SegmentsCase{{"/app", "png", "..", "viewer.sav"}, "/app/viewer.sav"},
                    SegmentsCase{{"/app", "png\\a.png"}, "/app/png/a.png"},
                    SegmentsCase{{"/app", "/other", "x"}, "/other/x"},
                    SegmentsCase{{"/app/png/"}, "/app/png"}, SegmentsCase{{"/.."}, "/"},
                    SegmentsCase{{"app", "png"}, ""}, SegmentsCase{{}, ""},
                    // The resource directory's own path is taken as the system names it; only what
                    // follows it is the page's text, where "\\" is a separator.
                    SegmentsCase{{"/srv/a\\b/app", "./png/r.png"}, "/srv/a\\b/app/png/r.png"},
                    SegmentsCase{{"/srv/a\\b/app/", "./viewerData\\r_a.png"},
                                 "/srv/a\\b/app/viewerData/r_a.png"},
                    SegmentsCase{{"/srv/a\\b/app\\png", "r.png"}, "/srv/a\\b/app/png/r.png"},
                    SegmentsCase{{"/x", "/srv/a\\b/app", "png"}, "/srv/a\\b/app/png"},
                    SegmentsCase{{"/srv/a\\b/apple", "x.png"}, "/srv/a/b/apple/x.png"},
                    SegmentsCase{{"/srv/a\\b", "app"}, "/srv/a/b/app"},
                    SegmentsCase{{"/srv/a/b/app", "png"}, "/srv/a/b/app/png"}));

TEST(BaseDirectory, OnlyTheResourceDirectoryIsKnown) {
  Result<fs::path> resource = resolveBaseDirectory("resource", "/app");
  ASSERT_TRUE(resource.ok());
  EXPECT_EQ(resource.value(), fs::path("/app"));
  Result<fs::path> home = resolveBaseDirectory("home", "/app");
  ASSERT_FALSE(home.ok());
  EXPECT_EQ(home.error(), "unknown base directory: home");
}

class FileAccess : public testing::Test {
 protected:
  fs::path res() const { return temp.path() / "res"; }
  // Opened on first use, once the test has laid out its files.
  ResourceFiles& files() {
    if (!files_) files_ = std::make_unique<ResourceFiles>(res());
    return *files_;
  }
  Result<std::vector<std::uint8_t>> read(std::string_view path) {
    return files().read(path, res(), fileAccessScope);
  }
  Status write(std::string_view path, std::string_view text) {
    return files().write(path, res(), fileAccessScope, bytesOf(text));
  }
  std::vector<std::string> namesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempFolder temp;
  std::unique_ptr<ResourceFiles> files_;
};

TEST_F(FileAccess, ReadsTheWholeFile) {
  const std::string content("{\"soundMode\":2}\0tail", 20);
  temp.write("res/viewer.sav", content);
  Result<std::vector<std::uint8_t>> read = this->read("viewer.sav");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), bytesOf(content));
}

TEST_F(FileAccess, ReadFailuresCarryATextThePageCanLog) {
  temp.write("res/sub/file.txt", "x");
  temp.write("outside.txt", "secret");
  temp.link("res/out.sav", temp.path() / "outside.txt");
  temp.link("res/inner.sav", "sub/file.txt");
  const std::string linkRefused = " with error: Too many levels of symbolic links";
  struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"viewer.sav", "failed to open file at path: " + (res() / "viewer.sav").string() +
                         " with error: No such file or directory"},
      {"sub", "failed to open file at path: " + (res() / "sub").string() + " with error: Is a directory"},
      {"../outside.txt", "unsafe path ../outside.txt: rewrite the path without \"..\" components"},
      // A read never goes through a link, wherever it points.
      {"out.sav", "failed to open file at path: " + (res() / "out.sav").string() + linkRefused},
      {"inner.sav", "failed to open file at path: " + (res() / "inner.sav").string() + linkRefused},
  };
  for (const auto& c : cases) {
    Result<std::vector<std::uint8_t>> read = this->read(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), c.error);
  }
  Result<std::vector<std::uint8_t>> outside = read((temp.path() / "outside.txt").string());
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "forbidden path: " + (temp.path() / "outside.txt").string());
}

// A read the system fails says why, as the other file errors do.
TEST_F(FileAccess, AFailedReadSaysWhy) {
  temp.write("res/viewer.sav", "{}");
  struct {
    int error;
    std::string text;
  } cases[] = {{EIO, "Input/output error"}, {ESTALE, "Stale file handle"}};
  for (const auto& c : cases) {
    forcedReadError = c.error;
    Result<std::vector<std::uint8_t>> read = this->read("viewer.sav");
    forcedReadError.reset();
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error(),
              "failed to read file at path: " + (res() / "viewer.sav").string() + " with error: " + c.text);
  }
}

TEST_F(FileAccess, ReadsAtMostTheTransferLimit) {
  fs::create_directories(res());
  struct {
    std::uintmax_t size;
    std::string error;  // empty: read whole
  } cases[] = {
      {0, ""},
      {8 * 1024 * 1024, ""},
      {8 * 1024 * 1024 + 1, "file too large to read at path: " + (res() / "viewer.sav").string() +
                                " (8388609 bytes, the limit is 8388608)"},
      {64 * 1024 * 1024, "file too large to read at path: " + (res() / "viewer.sav").string() +
                             " (67108864 bytes, the limit is 8388608)"},
  };
  for (const auto& c : cases) {
    std::ofstream(res() / "viewer.sav").close();
    fs::resize_file(res() / "viewer.sav", c.size);
    Result<std::vector<std::uint8_t>> read = this->read("viewer.sav");
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << c.size << ": " << read.error();
      EXPECT_EQ(read.value().size(), c.size);
    } else {
      ASSERT_FALSE(read.ok()) << c.size;
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST_F(FileAccess, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  temp.write("res/viewer.sav", std::string(4096, 'o'));
  ASSERT_TRUE(write("viewer.sav", "{\"soundMode\":1}").ok());
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "{\"soundMode\":1}");
  EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
}

TEST_F(FileAccess, WriteCreatesANewFileDirectlyInTheResourceDirectory) {
  fs::create_directories(res());
  ASSERT_TRUE(write("viewer.sav", "new").ok());
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "new");
}

TEST_F(FileAccess, RefusedWriteTouchesNoFile) {
  fs::create_directories(res());
  const fs::path outside = temp.path() / "outside.sav";
  Status status = write(outside.string(), "x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));
}

// A write's temporary name takes its digits from the system's random source: a draw that fails, or comes
// back short with no error set, fails the write, which then touches no file.
TEST_F(FileAccess, AFailedOrShortRandomDrawFailsTheWrite) {
  temp.write("res/viewer.sav", "old");
  struct {
    RandomDraw draw;
    std::string error;
  } cases[] = {
      {{-1, ENOSYS}, "Function not implemented"},
      {{4, 0}, "Input/output error"},
  };
  for (const auto& c : cases) {
    forcedRandomDraw = c.draw;
    Status status = write("viewer.sav", "new");
    forcedRandomDraw.reset();
    ASSERT_FALSE(status.ok()) << c.error;
    EXPECT_EQ(status.error(),
              "failed to write file at path: " + (res() / "viewer.sav").string() + " with error: " + c.error);
  }
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "old");
  EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
}

// Permission bits in octal, as a failure should show them.
std::string octal(mode_t bits) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", bits);
  return std::string(text);
}

std::string bitsOf(const fs::path& file) {
  struct stat info = {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string("not a file");
  return octal(info.st_mode & 07777);
}

// A file to be replaced that can't be looked at fails the write, which then touches nothing: only a name
// that holds nothing makes the write a new file's.
TEST_F(FileAccess, AReplacedFileThatCannotBeLookedAtFailsTheWrite) {
  struct {
    int error;
    std::string text;  // empty: the write lands
  } cases[] = {{EIO, "Input/output error"}, {EACCES, "Permission denied"}, {ENOENT, ""}};
  for (const auto& c : cases) {
    temp.write("res/viewer.sav", "old");
    refusedOpen = RefusedOpen{"viewer.sav", c.error};
    Status status = write("viewer.sav", "new");
    refusedOpen.reset();
    if (c.text.empty()) {
      ASSERT_TRUE(status.ok()) << status.error();
      EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "new");
    } else {
      ASSERT_FALSE(status.ok()) << c.text;
      EXPECT_EQ(status.error(), "failed to write file at path: " + (res() / "viewer.sav").string() +
                                    " with error: " + c.text);
      EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "old");
    }
    EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
  }
}

// A write leaves who may read the file as it was: the file it replaces keeps its permission bits, whatever
// the umask, while a new file, or one in place of a link, takes the umask's default.
TEST_F(FileAccess, WriteKeepsThePermissionsOfTheFileItReplaces) {
  temp.write("outside/secret.sav", "secret");
  fs::permissions(temp.path() / "outside/secret.sav", fs::perms::owner_read | fs::perms::owner_write);
  enum class Kind { none, file, link };
  struct {
    mode_t umask;
    Kind replaced;
    mode_t before, after;  // the permission bits of the file replaced and of the one written
  } cases[] = {
      {022, Kind::file, 0600, 0600},  {022, Kind::file, 0666, 0666}, {077, Kind::file, 0644, 0644},
      {0222, Kind::file, 0640, 0640}, {022, Kind::file, 0444, 0444}, {022, Kind::none, 0, 0644},
      {077, Kind::none, 0, 0600},     {022, Kind::link, 0, 0644},
  };
  fs::create_directories(res());
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = std::to_string(++number) + ".sav";
    if (c.replaced == Kind::file) {
      temp.write(fs::path("res") / name, "old");
      fs::permissions(res() / name, static_cast<fs::perms>(c.before));
    }
    if (c.replaced == Kind::link) temp.link(fs::path("res") / name, temp.path() / "outside/secret.sav");
    const mode_t umask = ::umask(c.umask);
    Status status = write(name, "new");
    ::umask(umask);
    ASSERT_TRUE(status.ok()) << name << ": " << status.error();
    EXPECT_EQ(bitsOf(res() / name), octal(c.after)) << name;
  }
  EXPECT_EQ(bitsOf(temp.path() / "outside/secret.sav"), "0600");
}

// A write replaces a link at its path by a regular file and leaves what the link pointed to alone.
TEST_F(FileAccess, WriteOverALinkReplacesTheLinkItself) {
  temp.write("outside/secret.sav", "secret");
  temp.write("res/png/kept.sav", "kept");
  struct {
    const char* name;
    fs::path target;
  } cases[] = {
      {"viewer.sav", temp.path() / "outside/secret.sav"},
      {"inner.sav", "png/kept.sav"},
      {"dangling.sav", temp.path() / "outside/none.sav"},
  };
  for (const auto& c : cases) {
    temp.link(fs::path("res") / c.name, c.target);
    ASSERT_TRUE(write(c.name, "new").ok()) << c.name;
    EXPECT_FALSE(fs::is_symlink(res() / c.name)) << c.name;
    EXPECT_EQ(testing_support::readText(res() / c.name), "new") << c.name;
  }
  EXPECT_EQ(testing_support::readText(temp.path() / "outside/secret.sav"), "secret");
  EXPECT_EQ(testing_support::readText(res() / "png/kept.sav"), "kept");
  EXPECT_FALSE(fs::exists(temp.path() / "outside/none.sav"));
}

// Root ignores permission bits; a thread that gives up the override sees them like any user.
void withoutPermissionOverride(const std::function<void()>& body) {
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    syscall(SYS_capget, &header, data);
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[capability / 32].effective &= ~(1u << (capability % 32));
    }
    syscall(SYS_capset, &header, data);
    body();
  }).join();
}

// Before the first write, what writes cut short left directly in the resource directory goes: only a
// regular file named as writes name their temporary files, and only when no running write holds it.
TEST_F(FileAccess, AbandonedTemporaryFilesGoBeforeTheFirstWrite) {
  temp.write("outside/secret.sav", "secret");
  enum class Kind { file, heldFile, readOnlyFile, heldReadOnlyFile, othersFile, folder, link };
  struct {
    const char* name;
    Kind kind;
    bool remains;
  } cases[] = {
      {"viewer.sav.0123456789abcdef.viewer-tmp", Kind::file, false},
      {"my notes.txt.fedcba9876543210.viewer-tmp", Kind::file, false},
      {"viewer.sav.00000000000000ff.viewer-tmp", Kind::heldFile, true},  // another copy saving
      // Saved under a umask of 0222, or by another account: the viewer's own all the same.
      {"viewer.sav.0000000000000a44.viewer-tmp", Kind::readOnlyFile, false},
      {"viewer.sav.0000000000000b44.viewer-tmp", Kind::heldReadOnlyFile, true},
      {"viewer.sav.000000000000fffe.viewer-tmp", Kind::othersFile, false},
      {"my notes.viewer-tmp", Kind::file, true},
      {"viewer.sav.viewer-tmp", Kind::file, true},
      {"viewer.sav.0123456789ABCDEF.viewer-tmp", Kind::file, true},
      {"viewer.sav.0123456789abcde.viewer-tmp", Kind::file, true},
      {".0123456789abcdef.viewer-tmp", Kind::file, true},
      {"viewer.sav.0123456789abcdef.viewer-tmp.bak", Kind::file, true},
      {"folder.0123456789abcdef.viewer-tmp", Kind::folder, true},
      {"secret.0123456789abcdef.viewer-tmp", Kind::link, true},
      {"viewer.sav", Kind::file, true},
  };
  std::vector<UniqueFd> held;
  for (const auto& c : cases) {
    const fs::path at = fs::path("res") / c.name;
    if (c.kind == Kind::folder) {
      fs::create_directories(temp.path() / at);
    } else if (c.kind == Kind::link) {
      temp.link(at, temp.path() / "outside/secret.sav");
    } else {
      temp.write(at, "partial");
    }
    if (c.kind == Kind::heldFile || c.kind == Kind::heldReadOnlyFile) {
      held.emplace_back(::open((temp.path() / at).c_str(), O_WRONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back().get(), LOCK_EX), 0);
    }
    if (c.kind == Kind::readOnlyFile || c.kind == Kind::heldReadOnlyFile) {
      fs::permissions(temp.path() / at,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // Only root may give a file away; for anyone else it stays a file of their own.
    if (c.kind == Kind::othersFile && ::geteuid() == 0) {
      ASSERT_EQ(::chown((temp.path() / at).c_str(), 65534, 65534), 0);
    }
  }
  temp.write("res/png/a.png.0123456789abcdef.viewer-tmp", "below the resource directory");

  ResourceFiles& files = this->files();
  Status first = success();
  withoutPermissionOverride(
      [&] { first = files.write("png/new.txt", res(), fileAccessScope, bytesOf("first")); });
  ASSERT_TRUE(first.ok()) << first.error();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(res() / c.name)), c.remains) << c.name;
  EXPECT_TRUE(fs::exists(res() / "png/a.png.0123456789abcdef.viewer-tmp"));
  EXPECT_EQ(testing_support::readText(temp.path() / "outside/secret.sav"), "secret");
}

// Each write has a temporary file of its own: what stands under names like it, a link or another
// copy's file, is neither followed nor removed.
TEST_F(FileAccess, WriteLeavesNamesLikeItsTemporaryFileAlone) {
  temp.write("outside/secret.sav", "secret");
  temp.link("res/png/new.txt.viewer-tmp", temp.path() / "outside/secret.sav");
  temp.write("res/png/new.txt.0123456789abcdef.viewer-tmp", "another copy's save");
  ASSERT_TRUE(write("png/new.txt", "new").ok());
  EXPECT_EQ(testing_support::readText(res() / "png/new.txt"), "new");
  EXPECT_EQ(
      namesIn(res() / "png"),
      (std::vector<std::string>{"new.txt", "new.txt.0123456789abcdef.viewer-tmp", "new.txt.viewer-tmp"}));
  EXPECT_EQ(testing_support::readText(res() / "png/new.txt.0123456789abcdef.viewer-tmp"),
            "another copy's save");
  EXPECT_EQ(testing_support::readText(temp.path() / "outside/secret.sav"), "secret");
}

// Writes of the same file at once take turns: each one lands whole, none fails for another's sake.
TEST_F(FileAccess, WritesAtOnceTakeTurns) {
  fs::create_directories(res());
  ResourceFiles& files = this->files();
  std::atomic<int> failed = 0;
  std::vector<std::thread> writers;
  for (char letter : std::string("abcdefgh")) {
    writers.emplace_back([&, letter] {
      const std::vector<std::uint8_t> text(64 * 1024, letter);
      for (int i = 0; i < 16; ++i) {
        if (!files.write("viewer.sav", res(), fileAccessScope, text).ok()) ++failed;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failed, 0);
  const std::string content = testing_support::readText(res() / "viewer.sav");
  ASSERT_EQ(content.size(), 64u * 1024);
  EXPECT_EQ(content.find_first_not_of(content.front()), std::string::npos);
  EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
}

// Holds this process to the system-call filter for good; a process that can't be held ends with 2.
void holdToFilter(std::vector<sock_filter> filter) {
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    ::_exit(2);
  }
}

// Makes openat with O_TMPFILE fail in this process, as it does on file systems without it.
void refuseUnnamedFiles() {
  holdToFilter({
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  });
}

// Makes every read and write of an extended attribute, ACLs among them, fail in this process as on a
// file system without them.
void refuseAccessLists() {
  const int calls[] = {__NR_getxattr, __NR_lgetxattr, __NR_fgetxattr,
                       __NR_setxattr, __NR_lsetxattr, __NR_fsetxattr};
  std::vector<sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  // Each match jumps over the matches after it and the allowing return.
  for (std::size_t at = 0; at < std::size(calls); ++at) {
    const auto over = static_cast<std::uint8_t>(std::size(calls) - at);
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(calls[at]), over, 0));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
  holdToFilter(std::move(filter));
}

// Copies of the viewer on a file system with O_TMPFILE (true) or without it (false).
class CopiesAtOnce : public FileAccess, public testing::WithParamInterface<bool> {};

// Two copies save the same file while a third process reads it and further copies start up and tidy:
// every save lands, every read finds one whole record, and no temporary file stays.
TEST_P(CopiesAtOnce, EveryReadFindsOneWholeRecordAndEverySaveLands) {
  constexpr int writers = 2, recordsPerWriter = 150, maxLoops = 100'000;
  const auto record = [](int writer, int index) {
    std::string text = std::to_string(writer) + ":" + std::to_string(index) + ":";
    text.resize(64 * 1024, static_cast<char>('a' + (writer * 7 + index) % 26));
    return text;
  };
  const auto isRecord = [&](const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    int writer = -1, index = -1;
    if (std::sscanf(text.c_str(), "%d:%d:", &writer, &index) != 2) return false;
    return writer >= 0 && writer < writers && index >= 0 && index < recordsPerWriter &&
           text == record(writer, index);
  };
  struct Tally {
    std::atomic<int> failedWrites, reads, badReads, starts, failedChildren;
    std::atomic<bool> writersDone;
  };
  void* shared = ::mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Tally* tally = new (shared) Tally{};
  temp.write("res/viewer.sav", record(0, 0));

  // Each child is a process of its own with its own files, as another copy of the viewer is.
  const auto spawn = [&](const std::function<void(ResourceFiles&)>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (!GetParam()) refuseUnnamedFiles();
      ResourceFiles files(res());
      body(files);
      ::_exit(0);
    }
    return child;
  };
  std::vector<pid_t> watching;
  watching.push_back(spawn([&](ResourceFiles& files) {
    for (int i = 0; i < maxLoops && !tally->writersDone; ++i) {
      Result<std::vector<std::uint8_t>> read = files.read("viewer.sav", res(), fileAccessScope);
      ++tally->reads;
      if (!read || !isRecord(read.value())) ++tally->badReads;
    }
  }));
  watching.push_back(spawn([&](ResourceFiles&) {
    for (int i = 0; i < maxLoops && !tally->writersDone; ++i) {
      ResourceFiles(res()).removeInterruptedWrites();
      ++tally->starts;
    }
  }));
  std::vector<pid_t> saving;
  for (int writer = 0; writer < writers; ++writer) {
    saving.push_back(spawn([&, writer](ResourceFiles& files) {
      for (int index = 0; index < recordsPerWriter; ++index) {
        if (!files.write("viewer.sav", res(), fileAccessScope, bytesOf(record(writer, index)))) {
          ++tally->failedWrites;
        }
      }
    }));
  }
  const auto join = [&](pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++tally->failedChildren;
    }
  };
  for (pid_t child : saving) join(child);
  tally->writersDone = true;
  for (pid_t child : watching) join(child);

  EXPECT_EQ(tally->failedChildren, 0);
  EXPECT_EQ(tally->failedWrites, 0);
  EXPECT_GT(tally->reads, 0);
  EXPECT_GT(tally->starts, 0);
  EXPECT_EQ(tally->badReads, 0) << "of " << tally->reads << " reads";
  Result<std::vector<std::uint8_t>> last = read("viewer.sav");
  ASSERT_TRUE(last.ok()) << last.error();
  EXPECT_TRUE(isRecord(last.value()));
  EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
  ::munmap(shared, sizeof(Tally));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CopiesAtOnce, testing::Bool(), [](const auto& info) {
  return info.param ? "WithUnnamedFiles" : "WithoutUnnamedFiles";
});

// The access ACL of a file or the default ACL of a folder, in its long text form; "none" where there
// is none to read.
std::string aclText(const fs::path& path, acl_type_t type = ACL_TYPE_ACCESS) {
  AccessList acl(acl_get_file(path.c_str(), type));
  if (!acl) return "none";
  char* text = acl_to_text(acl.get(), nullptr);
  std::string result = text ? text : "none";
  acl_free(text);
  return result;
}

void setAcl(const fs::path& path, acl_type_t type, const char* text) {
  AccessList acl(acl_from_text(text));
  ASSERT_TRUE(acl) << text;
  ASSERT_EQ(acl_set_file(path.c_str(), type, acl.get()), 0) << path << ": " << text;
}

// The account the cases grant or refuse, in none of the test's groups.
constexpr uid_t otherAccount = 65534;
constexpr const char* defaultGrantingIt = "u::rwx,u:65534:r,g::-,m::r,o::-";

// A viewer.sav holding "old" in a folder of its own below res/, with the access ACL `replaced`, under
// the folder's default ACL `folderDefault` where one is given.
fs::path savedWithAcl(const testing_support::TempFolder& temp, const std::string& folder,
                      const char* folderDefault, const char* replaced) {
  const fs::path relative = fs::path("res") / folder / "viewer.sav";
  fs::create_directories(temp.path() / relative.parent_path());
  if (folderDefault) setAcl(temp.path() / relative.parent_path(), ACL_TYPE_DEFAULT, folderDefault);
  const fs::path file = temp.write(relative, "old");
  setAcl(file, ACL_TYPE_ACCESS, replaced);
  return file;
}

// A save leaves who may read the file as it was, to the last account named: the file that replaces it
// has its ACL, not the one its folder's default ACL gives a new file.
TEST_F(FileAccess, WriteKeepsTheAccessListOfTheFileItReplaces) {
  struct {
    const char* folderDefault;  // none when null
    const char* replaced;       // the replaced file's ACL
  } cases[] = {
      // 0640, no entry for the account the folder's default grants.
      {defaultGrantingIt, "u::rw,g::r,o::-"},
      {defaultGrantingIt, "u::rw,u:65534:rw,g::-,m::rw,o::-"},
      // An account shut out while every other may read.
      {"u::rwx,u:65534:rw,g::r,m::rw,o::r", "u::rw,u:65534:-,g::r,m::r,o::r"},
      {nullptr, "u::rw,u:65534:r,g:65534:rw,g::-,m::rw,o::-"},
  };
  int number = 0;
  for (bool withUnnamedFiles : {true, false}) {
    for (const auto& c : cases) {
      const std::string folder = std::to_string(++number);
      const fs::path file = savedWithAcl(temp, folder, c.folderDefault, c.replaced);
      const std::string before = aclText(file);
      unnamedFilesRefused = !withUnnamedFiles;
      Status status = write(folder + "/viewer.sav", "new");
      unnamedFilesRefused = false;
      ASSERT_TRUE(status.ok()) << folder << ": " << status.error();
      EXPECT_EQ(testing_support::readText(file), "new") << folder;
      EXPECT_EQ(aclText(file), before) << folder;
    }
  }
}

// Whether `account`, in none of the file's groups, may open the file open at `fd` for reading, whatever
// the folders on its way allow: asked by a thread of its own that takes the account's file-system
// identity, which ends root's override too.
bool accountMayRead(uid_t account, int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  bool may = false;
  std::thread([&] {
    syscall(SYS_setgroups, 0, nullptr);
    syscall(SYS_setfsgid, account);
    syscall(SYS_setfsuid, account);
    may = static_cast<bool>(UniqueFd(::open(self.c_str(), O_RDONLY | O_CLOEXEC)));
  }).join();
  return may;
}

bool accountMayRead(uid_t account, const fs::path& path) {
  return accountMayRead(account, UniqueFd(::open(path.c_str(), O_PATH | O_CLOEXEC)).get());
}

// Nor is a save open to an account the replaced file is closed to on the way, in the temporary file it
// makes, from the moment it is made: one that opened it then could read the new content later.
TEST_F(FileAccess, ASaveIsNeverOpenToAnAccountTheReplacedFileIsClosedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may take another account's identity";
  struct {
    const char* folderDefault;  // none when null
    const char* replaced;       // the replaced file's ACL
    bool accountMayRead;        // what it allows the account
  } cases[] = {
      {nullptr, "u::rw,g::r,o::-", false},
      {defaultGrantingIt, "u::rw,g::r,o::-", false},
      {nullptr, "u::rw,u:65534:-,g::r,m::r,o::r", false},
      {defaultGrantingIt, "u::rw,u:65534:r,g::-,m::r,o::-", true},
  };
  int number = 0;
  for (bool withUnnamedFiles : {true, false}) {
    for (const auto& c : cases) {
      const std::string folder = std::to_string(++number);
      const fs::path file = savedWithAcl(temp, folder, c.folderDefault, c.replaced);
      ASSERT_EQ(accountMayRead(otherAccount, file), c.accountMayRead) << folder;
      std::vector<bool> openWhenMade;
      fileMade = [&](int fd) { openWhenMade.push_back(accountMayRead(otherAccount, fd)); };
      unnamedFilesRefused = !withUnnamedFiles;
      Status status = write(folder + "/viewer.sav", "new");
      unnamedFilesRefused = false;
      fileMade = nullptr;
      ASSERT_TRUE(status.ok()) << folder << ": " << status.error();
      ASSERT_FALSE(openWhenMade.empty()) << folder;
      if (!c.accountMayRead) EXPECT_EQ(openWhenMade, std::vector<bool>(openWhenMade.size(), false)) << folder;
      EXPECT_EQ(accountMayRead(otherAccount, file), c.accountMayRead) << folder;
    }
  }
}

// A file system without ACLs leaves the bits alone to say who may read, and a save goes on with them.
TEST_F(FileAccess, WriteWithoutAccessListsKeepsTheBits) {
  temp.write("res/viewer.sav", "old");
  fs::permissions(res() / "viewer.sav", static_cast<fs::perms>(0604));
  const pid_t child = ::fork();
  if (child == 0) {
    refuseAccessLists();
    ::umask(077);
    Status status = ResourceFiles(res()).write("viewer.sav", res(), fileAccessScope, bytesOf("new"));
    if (!status.ok()) std::fprintf(stderr, "%s\n", status.error().c_str());
    ::_exit(status.ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "new");
  EXPECT_EQ(bitsOf(res() / "viewer.sav"), "0604");
}

TEST_F(FileAccess, KeepAsideRefusalsCarryATextThePageCanLog) {
  temp.write("res/viewer.sav", "kept");
  temp.write("res/viewer.sav.bak", "older");
  temp.write("outside/secret.sav", "secret");
  temp.link("res/linked", temp.path() / "outside");
  const std::string outside = (temp.path() / "outside/x.sav").string();
  const std::string unsafe = ": rewrite the path without \"..\" components";
  const PathScope bakOnly{.allow = {"viewer.sav", "viewer.sav.bak"}, .deny = {}};
  struct {
    std::string from, to;
    PathScope scope;
    std::string error;
  } cases[] = {
      {"viewer.sav", outside, fileAccessScope, "forbidden path: " + outside},
      {(temp.path() / "outside/secret.sav").string(), "stolen.sav", fileAccessScope,
       "forbidden path: " + (temp.path() / "outside/secret.sav").string()},
      {"viewer.sav", "linked/x.sav", fileAccessScope, "forbidden path: " + (res() / "linked/x.sav").string()},
      {"viewer.sav", "../x.sav", fileAccessScope, "unsafe path ../x.sav" + unsafe},
      {"png/../viewer.sav", "x.sav", fileAccessScope, "unsafe path png/../viewer.sav" + unsafe},
      {"", "x.sav", fileAccessScope,
       "failed to rename file at path: " + res().string() + " to path: " + (res() / "x.sav").string() +
           " with error: Is a directory"},
      // A name after `to` is granted like `to`.
      {"viewer.sav", "viewer.sav.bak", bakOnly, "forbidden path: " + (res() / "viewer.sav.bak.1").string()},
  };
  for (const auto& c : cases) {
    Result<std::optional<std::string>> kept = files().keepAside(c.from, c.to, res(), c.scope);
    ASSERT_FALSE(kept.ok()) << c.from << " -> " << c.to;
    EXPECT_EQ(kept.error(), c.error);
  }
  EXPECT_EQ(namesIn(res()), (std::vector<std::string>{"linked", "viewer.sav", "viewer.sav.bak"}));
  EXPECT_EQ(namesIn(temp.path() / "outside"), std::vector<std::string>{"secret.sav"});
}

TEST_F(FileAccess, ReadOnlyFolderKeepsTheOldFileAndReportsTheFailure) {
  temp.write("res/viewer.sav", "old");
  fs::permissions(res(), fs::perms::owner_read | fs::perms::owner_exec);
  ResourceFiles& files = this->files();
  Status status = success();
  withoutPermissionOverride(
      [&] { status = files.write("viewer.sav", res(), fileAccessScope, bytesOf("new")); });
  fs::permissions(res(), fs::perms::owner_all);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().starts_with("failed to write file at path: " + (res() / "viewer.sav").string()))
      << status.error();
  EXPECT_EQ(testing_support::readText(res() / "viewer.sav"), "old");
  EXPECT_EQ(namesIn(res()), std::vector<std::string>{"viewer.sav"});
}

// What stands in a folder, one line an entry: "name = text" a file, "name/ = text" a folder holding the
// file "inside" with that text, "name -> target" a link.
void lay(const fs::path& folder, const std::vector<std::string>& entries) {
  fs::create_directories(folder);
  for (const std::string& entry : entries) {
    if (std::size_t arrow = entry.find(" -> "); arrow != std::string::npos) {
      fs::create_symlink(entry.substr(arrow + 4), folder / entry.substr(0, arrow));
      continue;
    }
    const std::size_t equals = entry.find(" = ");
    const std::string name = entry.substr(0, equals), text = entry.substr(equals + 3);
    const fs::path file = name.ends_with('/') ? folder / name / "inside" : folder / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
}

std::vector<std::string> entriesIn(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_symlink()) {
      entries.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      entries.push_back(name + "/ = " + testing_support::readText(entry.path() / "inside"));
    } else {
      entries.push_back(name + " = " + testing_support::readText(entry.path()));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A file kept aside takes the first free name and never replaces anything, not even in a folder that
// refuses the move.
TEST_F(FileAccess, KeepAsideTakesTheFirstFreeNameAndReplacesNothing) {
  std::vector<std::string> everyNameTaken = {"viewer.sav = bad", "viewer.sav.bak = 0"};
  for (int suffix = 1; suffix <= 99; ++suffix) {
    everyNameTaken.push_back("viewer.sav.bak." + std::to_string(suffix) + " = " + std::to_string(suffix));
  }
  struct {
    std::vector<std::string> before;
    bool readOnlyFolder = false;
    std::optional<std::string> kept;  // the name answered, or null
    std::string refusedAt, error;     // a rejection: the name it was refused at and the error
    std::vector<std::string> after;
  } cases[] = {
      {.before = {"viewer.sav = bad"}, .kept = "viewer.sav.bak", .after = {"viewer.sav.bak = bad"}},
      {.before = {"viewer.sav = bad", "viewer.sav.bak = older"},
       .kept = "viewer.sav.bak.1",
       .after = {"viewer.sav.bak = older", "viewer.sav.bak.1 = bad"}},
      {.before = {"viewer.sav = bad", "viewer.sav.bak/ = kept"},
       .kept = "viewer.sav.bak.1",
       .after = {"viewer.sav.bak.1 = bad", "viewer.sav.bak/ = kept"}},
      {.before = {"viewer.sav = bad", "viewer.sav.bak -> missing.sav"},
       .kept = "viewer.sav.bak.1",
       .after = {"viewer.sav.bak -> missing.sav", "viewer.sav.bak.1 = bad"}},
      {.before = {"viewer.sav = bad", "viewer.sav.bak = older", "viewer.sav.bak.2 = oldest"},
       .kept = "viewer.sav.bak.1",
       .after = {"viewer.sav.bak = older", "viewer.sav.bak.1 = bad", "viewer.sav.bak.2 = oldest"}},
      // A link is moved itself, wherever it points.
      {.before = {"viewer.sav -> ../../outside.sav"},
       .kept = "viewer.sav.bak",
       .after = {"viewer.sav.bak -> ../../outside.sav"}},
      {.before = {"viewer.sav.bak = older"}, .kept = std::nullopt, .after = {"viewer.sav.bak = older"}},
      {.before = {"viewer.sav = bad"},
       .readOnlyFolder = true,
       .refusedAt = "viewer.sav.bak",
       .error = "Permission denied",
       .after = {"viewer.sav = bad"}},
      {.before = everyNameTaken,
       .refusedAt = "viewer.sav.bak.99",
       .error = "File exists",
       .after = everyNameTaken},
  };
  temp.write("outside.sav", "outside");
  int number = 0;
  for (const auto& c : cases) {
    const std::string folder = std::to_string(++number);
    lay(res() / folder, c.before);
    if (c.readOnlyFolder) fs::permissions(res() / folder, fs::perms::owner_read | fs::perms::owner_exec);
    Result<std::optional<std::string>> kept = Error{"not run"};
    ResourceFiles& files = this->files();
    withoutPermissionOverride([&] {
      kept = files.keepAside(folder + "/viewer.sav", folder + "/viewer.sav.bak", res(), fileAccessScope);
    });
    fs::permissions(res() / folder, fs::perms::owner_all);
    if (c.error.empty()) {
      ASSERT_TRUE(kept.ok()) << folder << ": " << kept.error();
      EXPECT_EQ(kept.value(), c.kept ? std::optional(folder + "/" + *c.kept) : std::nullopt) << folder;
    } else {
      ASSERT_FALSE(kept.ok()) << folder;
      EXPECT_EQ(kept.error(), "failed to rename file at path: " + (res() / folder / "viewer.sav").string() +
                                  " to path: " + (res() / folder / c.refusedAt).string() +
                                  " with error: " + c.error);
    }
    std::vector<std::string> after = c.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(entriesIn(res() / folder), after) << folder;
  }
  EXPECT_EQ(testing_support::readText(temp.path() / "outside.sav"), "outside");
}

}  // namespace
}  // namespace shell
