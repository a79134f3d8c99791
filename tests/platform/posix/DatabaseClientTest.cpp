// The database client library the Linux program links: its C API is always
// there.
#include "platform/DatabaseClient.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The entries are the linked library's own, looked up by name; a name the
// client has not got is no entry, not an error (an older client lacks the
// newer ones).
TEST(DatabaseClient, TheLinkedClientsEntriesAreFoundByName) {
    EXPECT_NE(platform::DatabaseClientEntry("isc_attach_database"), nullptr);
    EXPECT_NE(platform::DatabaseClientEntry("fb_interpret"), nullptr);
    EXPECT_EQ(platform::DatabaseClientEntry("isc_no_such_entry"), nullptr);
    EXPECT_NE(platform::DatabaseClientFile().find("libfbclient"), std::string::npos) << platform::DatabaseClientFile();
}

}   // namespace
}   // namespace velmora
