// The compiled-in context and what the process does when it cannot go on.
#include "lib/build_app_context.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BuildAppContext, HoldsTheCompiledInValues) {
  // The assets check below compares data pointers, so it passes only when the context's entries
  // are the table's own storage.
  shell::AppContext context = app::buildAppContext(shell::embeddedAssetTable);
  const shell::ShellConfig& config = context.config;
  EXPECT_EQ(config.productName, "RO Viruro zor Ederaro");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "vaduzu7391d.tovrelin");
  // The version text "0.1.0" is also held as three numbers in product.version.
  EXPECT_EQ(context.product.version, (shell::Version{0, 1, 0}));
  EXPECT_EQ(context.product.packageName, "viewer");

  ASSERT_EQ(config.windows.size(), 1u) << "exactly one window description";
  const shell::WindowSpec& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "viewer");
  EXPECT_EQ(main.width, 1500);
  EXPECT_EQ(main.height, 900);
  EXPECT_FALSE(main.visible);
  EXPECT_TRUE(main.create && main.resizable && main.decorations && main.focus);
  EXPECT_FALSE(main.center || main.fullscreen || main.alwaysOnTop || main.useHttpsScheme);

  // Calls may go only to the call scheme, and images may come from the asset scheme, blob and data
  // URLs; each custom scheme appears in two spellings.
  EXPECT_EQ(config.contentSecurityPolicy,
            "default-src 'self' viewer-call://localhost http://viewer-call.localhost; "
            "img-src 'self' viewer-asset://localhost/ http://viewer-asset.localhost/ blob: data:;");
  EXPECT_EQ(config.assetUrlScope.allow, (std::vector<std::string>{"png/**", "viewerData/**"}));
  // 32 by 32 pixels at four RGBA bytes each gives 4096 bytes.
  EXPECT_EQ(context.icon.width, 32u);
  EXPECT_EQ(context.icon.height, 32u);
  EXPECT_EQ(context.icon.rgba.size(), 4096u);
  EXPECT_EQ(context.assets.entries.data(), shell::embeddedAssetTable.entries.data())
      << "referenced, not copied";
}

TEST(BuildAppContext, VersionTextParsesIntoThreeNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<shell::Version> version;
  };
  // Only three dot-separated decimal numbers pass. A missing or extra part, an empty or
  // non-numeric part, a suffix, a leading zero, or a 20-digit number too large for its field each
  // yield nullopt.
  for (const Case& c :
       {Case{"0.1.0", shell::Version{0, 1, 0}}, Case{"12.0.345", shell::Version{12, 0, 345}},
        Case{"0.1", std::nullopt}, Case{"0.1.0-beta", std::nullopt}, Case{"0.1.0.0", std::nullopt},
        Case{"01.1.0", std::nullopt}, Case{"a.b.c", std::nullopt}, Case{"", std::nullopt},
        Case{"0..1", std::nullopt}, Case{"99999999999999999999.0.0", std::nullopt}}) {
    EXPECT_EQ(app::parseVersion(c.text), c.version) << c.text;
  }
}

char* volatile keptAllocation;  // a kept pointer stops the compiler from eliding the allocation

TEST(AllocationFailureDeathTest, NamesTheSizeAndEndsAtOnce) {
  // volatile keeps the size from being known at compile time; 1 << 62 is 4611686018427387904, the
  // number the message must print before the process dies.
  volatile std::size_t huge = std::size_t(1) << 62;
  EXPECT_DEATH({ keptAllocation = new char[huge]; }, "memory allocation of 4611686018427387904 bytes failed");
}

}  // namespace
