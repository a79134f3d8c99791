// A FIFO on a share in the INI file's place, which only the POSIX back end
// can meet. The profile rules both back ends keep are in ../IniFileTest.cpp.
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/support/TempDir.h"

namespace velmora::platform {
namespace {

using test::TempDir;

// The server's file lies on a share: a FIFO in its place is no file, and
// is not waited for (an ordinary open waits for a writer for ever).
TEST(ReadProfileString, AFifoIsNoFileAndIsNotWaitedFor) {
    TempDir dir;
    const std::string fifo = dir.str() + "velmoraempresa.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return ReadProfileString(fifo, "Database", "name", "fifo"); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck open go, so that the test ends and says why.
        const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) close(writer);
        FAIL() << "the read waited on the FIFO";
    }
    EXPECT_EQ(read.get(), "fifo");
}

}   // namespace
}   // namespace velmora::platform
