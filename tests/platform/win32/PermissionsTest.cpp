// Who may change what the monitor runs or loads, by the owner and the access
// list Wine gives a folder.
#include "platform/Permissions.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::TempDir;

TEST(Permissions, WhatOrdinaryUsersMayChangeIsNamed) {
    TempDir dir;
    dir.Write("programa/fbclient.dll", "x");
    EXPECT_EQ(WritableByOrdinaryUsers(dir.str() + "nada"), std::nullopt);
    // A folder of the user's own, as every folder under Wine is: its owner
    // is no administrator. What an administrators-only folder gives is not
    // shown under Wine.
    const auto why = WritableByOrdinaryUsers(dir.str() + "programa");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("dono: S-1-5-"), std::string::npos) << *why;
}

}   // namespace
}   // namespace velmora::platform
