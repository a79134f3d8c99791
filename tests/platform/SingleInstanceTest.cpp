// The single-instance marker, one contract for both back ends: one holder
// at a time until it lets go, and nothing but a file of its own where the
// marker goes. What only POSIX has (the private runtime folder, the holder's
// process id in the file, links, FIFOs, other users, a killed holder) is in
// posix/.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/Helpers.h"
#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::kWindows;
using test::TempDir;
namespace fs = std::filesystem;

TEST(InstanceLock, OneHolderAtATimeUntilItLetsGo) {
    TempDir dir;
    const std::string path = dir.str() + "velmora Monitor MDF-e.lock";
    auto first = std::make_unique<InstanceLock>(path);
    ASSERT_TRUE(first->TryAcquire());
    EXPECT_TRUE(first->TryAcquire());   // asking again changes nothing

    // The same marker, and on Windows the same in any letter case.
    std::vector<std::string> same = {path};
    if (kWindows) same.push_back(dir.str() + "VELMORA MONITOR MDF-E.LOCK");
    for (const std::string& name : same) {
        SCOPED_TRACE(name);
        InstanceLock second(name);
        EXPECT_FALSE(second.TryAcquire());
        EXPECT_FALSE(second.Held());
    }

    first.reset();
    EXPECT_TRUE(fs::exists(test::U8(path)));   // left behind, as a killed monitor leaves it
    InstanceLock next(path);
    EXPECT_TRUE(next.TryAcquire());
    EXPECT_TRUE(next.Held());
}

TEST(InstanceLock, RefusesAFolderInItsPlaceOrNoPath) {
    TempDir dir;
    fs::create_directory(dir.path() / "pasta.lock");
    InstanceLock onAFolder(dir.str() + "pasta.lock");
    EXPECT_THROW(onAFolder.TryAcquire(), InstanceLockUnavailable);
    EXPECT_FALSE(onAFolder.Held());
    EXPECT_TRUE(fs::is_empty(dir.path() / "pasta.lock"));
    EXPECT_THROW(InstanceLock("").TryAcquire(), InstanceLockUnavailable);
}

}   // namespace
}   // namespace velmora::platform
