// The database client library in both suites. The Linux program links the
// client, so its C API is always there; under Wine the machine has no
// client library, and a session fails with the reason the user reads.
#include "platform/DatabaseClient.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <filesystem>
#include <string>

#include "db/Connection.h"
#include "db/Errors.h"
#include "platform/win32/Wide.h"
#include "tests/support/TempDir.h"
#endif

namespace velmora {
namespace {

#ifndef _WIN32

// The entries are the linked library's own, looked up by name; a name the
// client has not got is no entry, not an error (an older client lacks the
// newer ones).
TEST(DatabaseClient, TheLinkedClientsEntriesAreFoundByName) {
    EXPECT_NE(platform::DatabaseClientEntry("isc_attach_database"), nullptr);
    EXPECT_NE(platform::DatabaseClientEntry("fb_interpret"), nullptr);
    EXPECT_EQ(platform::DatabaseClientEntry("isc_no_such_entry"), nullptr);
    EXPECT_NE(platform::DatabaseClientFile().find("libfbclient"), std::string::npos) << platform::DatabaseClientFile();
}

#else   // the Win32 back end

using platform::win32::Narrow;
using platform::win32::Widen;
namespace fs = std::filesystem;
using test::TempDir;

// No fbclient.dll beside the test, in the system folder or in a Firebird
// installation: the client cannot be had, and every try says why.
TEST(Win32DatabaseClient, WithoutFbclientDllASessionFailsWithTheReason) {
    try {
        platform::DatabaseClientEntry("isc_attach_database");
        FAIL() << "a client library was found; this machine is expected not to have one";
    } catch (const platform::ClientLibraryMissing& e) {
        EXPECT_NE(e.Message().find("fbclient.dll"), std::string::npos) << e.Message();
    }

    // The session gets it as an unreachable database, which the start-up
    // shows as its connection message (type name and text).
    db::Connection connection("IBD_BancoDados", "C:\\velmora\\dados\\velmora.fdb",
                              db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
    try {
        connection.Connect();
        FAIL() << "connected without a client library";
    } catch (const db::DatabaseUnreachable& e) {
        EXPECT_STREQ(e.TypeName(), "EDatabaseError");
        EXPECT_NE(e.Message().find("Não foi possível carregar fbclient.dll"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(connection.Connected());
}

#endif

}   // namespace
}   // namespace velmora
