// The database client library under Wine, where the machine has none: a
// session fails with the reason the user reads.
#include "platform/DatabaseClient.h"

#include <gtest/gtest.h>

#include <string>

#include "db/Connection.h"
#include "db/Errors.h"

namespace velmora {
namespace {

// No fbclient.dll beside the test, in the system folder or in a Firebird
// installation: the client cannot be had, and every try says why.
TEST(DatabaseClient, WithoutFbclientDllASessionFailsWithTheReason) {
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

}   // namespace
}   // namespace velmora
