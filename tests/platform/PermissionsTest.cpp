// Who may change what the monitor runs or loads, in both suites: the Linux
// one by the mode and owner, the Windows one under Wine by the owner and
// the access list Wine gives a folder.
#include "platform/Permissions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(Permissions, WhatOrdinaryUsersMayChangeIsNamed) {
    TempDir dir;
    dir.Write("programa/fbclient.dll", "x");
    EXPECT_EQ(WritableByOrdinaryUsers(dir.str() + "nada"), std::nullopt);
#ifdef _WIN32
    // A folder of the user's own, as every folder under Wine is: its owner
    // is no administrator. What an administrators-only folder gives is not
    // shown under Wine.
    const auto why = WritableByOrdinaryUsers(dir.str() + "programa");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("dono: S-1-5-"), std::string::npos) << *why;
#else
    fs::permissions(dir.path() / "programa", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(WritableByOrdinaryUsers(dir.str() + "programa"), "");
    fs::permissions(dir.path() / "programa/fbclient.dll", fs::perms::all);
    const auto why = WritableByOrdinaryUsers(dir.str() + "programa/fbclient.dll");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("gravável por todos"), std::string::npos) << *why;
#endif
}

}   // namespace
}   // namespace velmora::platform
