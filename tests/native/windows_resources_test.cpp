// Compiles the Windows resource script with windres and reads the resources back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One resource from a .res file: its type and name ordinals (0 when given as a string) and its raw
// data.
struct Resource {
  std::uint32_t type = 0;
  std::uint32_t name = 0;
  std::vector<std::uint8_t> data;
};

// Reads little-endian. The top byte is widened to uint32_t before the shift, so a byte of 0x80 or
// more shifted by 24 stays in an unsigned type.
std::uint32_t u32(const std::vector<std::uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// A type or name field is either 0xFFFF + ordinal or a NUL-ended UTF-16 string (named: ordinal 0).
std::uint32_t readId(const std::vector<std::uint8_t>& b, size_t& at) {
  // For example, bytes FF FF 03 00 give ordinal 3 and advance by 4. A string is skipped up to and
  // past its NUL and reported as 0.
  if (u16(b, at) == 0xFFFF) {
    std::uint32_t ordinal = u16(b, at + 2);
    at += 4;
    return ordinal;
  }
  while (u16(b, at) != 0) at += 2;
  at += 2;
  return 0;
}

std::vector<Resource> readResFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<Resource> resources;
  // Each entry begins with its data size and header size, followed by type and name. The loop
  // stops once fewer than 32 bytes remain.
  for (size_t at = 0; at + 32 <= b.size();) {
    std::uint32_t dataSize = u32(b, at), headerSize = u32(b, at + 4);
    size_t field = at + 8;
    Resource resource;
    resource.type = readId(b, field);
    resource.name = readId(b, field);
    size_t data = at + headerSize;
    resource.data.assign(b.begin() + data, b.begin() + data + dataSize);
    // Entries of type 0 with no data are dropped, so find never returns them.
    if (resource.type != 0 || dataSize != 0) resources.push_back(resource);
    // Entries start on 4-byte boundaries: data ending at offset 45 puts the next entry at 48.
    at = (data + dataSize + 3) & ~size_t(3);
  }
  return resources;
}

std::u16string utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Encodes the ASCII text as UTF-16 little-endian bytes and searches the raw data for them; "AB"
// becomes 41 00 42 00.
bool containsUtf16(const std::vector<std::uint8_t>& data, const std::string& text) {
  std::u16string needle = utf16(text);
  std::string bytes;
  for (char16_t c : needle) bytes += {char(c & 0xFF), char(c >> 8)};
  return std::string(data.begin(), data.end()).find(bytes) != std::string::npos;
}

class WindowsResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps parallel runs of the suite from writing the same file.
    fs::path out = fs::temp_directory_path() / ("viewer-resources-" + std::to_string(::getpid()) + ".res");
    // SOURCE_DIR and WINDRES must be string literals, since they are joined to the command by
    // literal concatenation. The command first changes to src/windows so that viewer.rc is named
    // relative to it.
    std::string command = "cd '" SOURCE_DIR "/src/windows' && '" WINDRES
                          "' --preprocessor=cpp -i viewer.rc -O res -o '" +
                          out.string() + "'";
    // If the command fails, the suite setup stops here with resources empty, and each test's find
    // then fails its ASSERT.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    resources = readResFile(out);
    fs::remove(out);
  }
  static const Resource* find(std::uint32_t type, std::uint32_t name) {
    for (const Resource& r : resources) {
      if (r.type == type && r.name == name) return &r;
    }
    return nullptr;
  }
  static inline std::vector<Resource> resources;
};

constexpr std::uint32_t rtIcon = 3, rtGroupIcon = 14, rtVersion = 16, rtManifest = 24;

TEST_F(WindowsResources, VersionBlockHoldsFixedVersionAndStrings) {
  const Resource* version = find(rtVersion, 1);
  ASSERT_NE(version, nullptr);
  const std::vector<std::uint8_t>& d = version->data;
  std::string raw(d.begin(), d.end());
  // The version offsets below are counted from where these four bytes are found.
  size_t fixed = raw.find("\xBD\x04\xEF\xFE");
  ASSERT_NE(fixed, std::string::npos);
  EXPECT_EQ(u32(d, fixed + 8), 0x00000001u) << "file version 0.1";
  EXPECT_EQ(u32(d, fixed + 12), 0x00000000u) << "file version .0.0";
  EXPECT_EQ(u32(d, fixed + 16), 0x00000001u) << "product version 0.1";
  EXPECT_EQ(u32(d, fixed + 20), 0x00000000u);
  EXPECT_EQ(u32(d, fixed + 32), 0x40004u) << "32-bit Windows NT";
  EXPECT_EQ(u32(d, fixed + 36), 1u) << "application";

  EXPECT_TRUE(containsUtf16(d, "000004b0"));
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"CompanyName", "tovrelin"},
                                                        {"FileDescription", "RO Viruro zor Ederaro"},
                                                        {"FileVersion", "0.1.0"},
                                                        {"ProductName", "RO Viruro zor Ederaro"},
                                                        {"ProductVersion", "0.1.0"}}) {
    EXPECT_TRUE(containsUtf16(d, key)) << key;
    EXPECT_TRUE(containsUtf16(d, value)) << value;
  }
}

TEST_F(WindowsResources, IconGroupHoldsSixPngIconsInOrder) {
  const Resource* group = find(rtGroupIcon, 32512);
  ASSERT_NE(group, nullptr);
  const std::vector<std::uint8_t>& g = group->data;
  // The group data has a 6-byte header with the icon count at offset 4, followed by one 14-byte
  // entry per icon.
  ASSERT_EQ(u16(g, 4), 6) << "icon count";
  const int expectedSizes[] = {32, 16, 24, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    size_t entry = 6 + i * 14;
    // A width byte of 0 stands for 256, the one size too large for a byte.
    int width = g[entry] == 0 ? 256 : g[entry];
    EXPECT_EQ(width, expectedSizes[i]) << "icon " << i;
    EXPECT_EQ(u16(g, entry + 6), 32) << "bits per pixel of icon " << i;
    // The last two bytes of the entry hold the name of the rtIcon resource that holds the image.
    const Resource* icon = find(rtIcon, u16(g, entry + 12));
    ASSERT_NE(icon, nullptr);
    // Each icon's data must begin with the PNG signature.
    EXPECT_EQ(std::string(icon->data.begin(), icon->data.begin() + 8), "\x89PNG\r\n\x1a\n") << "icon " << i;
  }
}

TEST_F(WindowsResources, ManifestAsksForCommonControlsSix) {
  const Resource* manifest = find(rtManifest, 1);
  ASSERT_NE(manifest, nullptr);
  std::string text(manifest->data.begin(), manifest->data.end());
  EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(text.find("processorArchitecture=\"*\""), std::string::npos);
  EXPECT_NE(text.find("language=\"*\""), std::string::npos);
}

}  // namespace
