// Who may change what the monitor runs or loads, by the mode and owner.
#include "platform/Permissions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A path that does not exist gives no answer (nullopt), while a folder only its owner can write
// gives an empty string, so callers can tell "nothing there" from "nobody else can change it".
TEST(Permissions, WhatOrdinaryUsersMayChangeIsNamed) {
    TempDir dir;
    dir.Write("programa/fbclient.dll", "x");
    EXPECT_EQ(WritableByOrdinaryUsers(dir.str() + "nada"), std::nullopt);
    // The mode is 0755, so group and others may read and enter the folder but not write it.
    fs::permissions(dir.path() / "programa", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(WritableByOrdinaryUsers(dir.str() + "programa"), "");
    // With 0777 on the file, the answer is present and its text names the file as world-writable.
    fs::permissions(dir.path() / "programa/fbclient.dll", fs::perms::all);
    const auto why = WritableByOrdinaryUsers(dir.str() + "programa/fbclient.dll");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("gravável por todos"), std::string::npos) << *why;
}

}   // namespace
}   // namespace velmora::platform
