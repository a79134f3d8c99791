#include "db/ClientApi.h"
#include <mutex>
#include <optional>
#include "db/Errors.h"
#include "platform/DatabaseClient.h"

namespace velmora::db::client {

namespace {

// An entry every client has had since InterBase: without it the library is
// not one we can talk to.
template <class Entry>
void Require(Entry& entry, const char* name, const std::string& file) {
    entry = reinterpret_cast<Entry>(platform::DatabaseClientEntry(name));
    if (!entry) throw DatabaseUnreachable(file + ": o cliente do Firebird não tem a função " + name);
}

template <class Entry>
void Optional(Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(platform::DatabaseClientEntry(name));
}

// Firebird 3 and newer have the object API beside the C one; 2.x tells its
// version; InterBase and Firebird 1.x tell nothing, and are older than 2.5.
bool KnowsUtf8FileName() {
    if (platform::DatabaseClientEntry("fb_get_master_interface")) return true;
    using Version = int(ISC_EXPORT*)();
    auto major = reinterpret_cast<Version>(platform::DatabaseClientEntry("isc_get_client_major_version"));
    auto minor = reinterpret_cast<Version>(platform::DatabaseClientEntry("isc_get_client_minor_version"));
    if (!major || !minor) return false;
    const int majorVersion = major();
    return majorVersion > 2 || (majorVersion == 2 && minor() >= 5);
}

ClientApi Resolve() {
    ClientApi api{};
    api.file = platform::DatabaseClientFile();
    Require(api.attachDatabase, "isc_attach_database", api.file);
    Require(api.detachDatabase, "isc_detach_database", api.file);
    Require(api.startTransaction, "isc_start_transaction", api.file);
    Require(api.commitTransaction, "isc_commit_transaction", api.file);
    Require(api.commitRetaining, "isc_commit_retaining", api.file);
    Require(api.allocateStatement, "isc_dsql_allocate_statement", api.file);
    Require(api.prepare, "isc_dsql_prepare", api.file);
    Require(api.describe, "isc_dsql_describe", api.file);
    Require(api.execute, "isc_dsql_execute", api.file);
    Require(api.executeImmediate, "isc_dsql_execute_immediate", api.file);
    Require(api.fetch, "isc_dsql_fetch", api.file);
    Require(api.freeStatement, "isc_dsql_free_statement", api.file);
    Require(api.openBlob, "isc_open_blob2", api.file);
    Require(api.getSegment, "isc_get_segment", api.file);
    Require(api.closeBlob, "isc_close_blob", api.file);
    Optional(api.createDatabase, "isc_create_database");
    Optional(api.interpret, "fb_interpret");
    Optional(api.interprete, "isc_interprete");
    if (!api.interpret && !api.interprete)
        throw DatabaseUnreachable(api.file +
                                  ": o cliente do Firebird não tem a função fb_interpret nem isc_interprete");
    api.knowsUtf8FileName = KnowsUtf8FileName();
    return api;
}

}   // namespace

const ClientApi& Api() {
    static std::mutex lock;
    static std::optional<ClientApi> api;
    std::lock_guard<std::mutex> guard(lock);
    if (api) return *api;
    try {
        api = Resolve();
    } catch (const platform::ClientLibraryMissing& e) {
        // Without the client no session can be had: the database is out
        // of reach for this program, and the user reads why.
        throw DatabaseUnreachable(e.Message());
    }
    return *api;
}

}   // namespace velmora::db::client
