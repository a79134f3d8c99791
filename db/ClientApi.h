#pragma once
// The entries of Firebird's C API that db/ calls, looked up once in the
// client the program has (platform/DatabaseClient.h): the one place that
// knows them by name. The same code serves every client: Linux's linked
// libfbclient, and whichever fbclient.dll or gds32.dll a Windows workstation
// has, from InterBase's to Firebird 5's. Under Windows the entries are
// __stdcall, which ibase.h's own declarations say (ISC_EXPORT); the pointer
// types are taken from them. Only db/ includes this.
#include <ibase.h>
#include <string>

namespace velmora::db::client {

struct ClientApi {
    decltype(&isc_attach_database) attachDatabase;
    decltype(&isc_create_database) createDatabase;   // nullptr on a client that cannot make databases
    decltype(&isc_detach_database) detachDatabase;
    decltype(&isc_start_transaction) startTransaction;
    decltype(&isc_commit_transaction) commitTransaction;
    decltype(&isc_commit_retaining) commitRetaining;
    decltype(&isc_dsql_allocate_statement) allocateStatement;
    decltype(&isc_dsql_prepare) prepare;
    decltype(&isc_dsql_describe) describe;
    decltype(&isc_dsql_execute) execute;
    decltype(&isc_dsql_execute_immediate) executeImmediate;
    decltype(&isc_dsql_fetch) fetch;
    decltype(&isc_dsql_free_statement) freeStatement;
    decltype(&isc_open_blob2) openBlob;
    decltype(&isc_get_segment) getSegment;
    decltype(&isc_close_blob) closeBlob;
    // The text of a status vector: fb_interpret where the client has it
    // (Firebird 2 and newer), isc_interprete, its unbounded elder, otherwise.
    decltype(&fb_interpret) interpret;
    ISC_LONG(ISC_EXPORT* interprete)(ISC_SCHAR*, ISC_STATUS**);

    // Whether the client reads isc_dpb_utf8_filename (Firebird 2.5 and
    // newer); an older one takes the database's name in the ANSI code page
    // and would refuse or misread the tag.
    bool knowsUtf8FileName;
    // The file the client was loaded from.
    std::string file;
};

// The client's entries, resolved on first use. Throws DatabaseUnreachable
// when there is no usable client, or the one there lacks an entry db/ needs;
// a later call tries again.
const ClientApi& Api();

}   // namespace velmora::db::client
