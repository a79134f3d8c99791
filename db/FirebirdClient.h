#pragma once
// What the classes of db/ share about the Firebird client: the handles a
// connection and a transaction hold, and how a database name is read. The
// client's entries are in ClientApi.h, its errors in StatusVector.h, the
// parameter blocks in ConnectionBlock.h and TransactionBlock.h. Only db/
// includes it.
#include <ibase.h>
#include <string>
#include <vector>
#include "db/Connection.h"
#include "db/Transaction.h"

namespace velmora::db::client {

// A database name as the client library gets it.
struct Target {
    std::string path;   // "host:path" unchanged, or the native file path
    bool local;         // no server part: a file of this machine
};
// "host:path" names a server; "/x", "x.fdb", "C:\x" and "\\server\share\x"
// are files (a single letter before ":" is a drive). A file goes to the
// client in its default provider order (remote, embedded engine, loopback):
// a file that the local server has open is reached through that server, as
// the ERP beside us reaches it, and a file no server has open is opened
// in-process.
Target ResolveDatabaseName(const std::string& name);

// The name as this client reads it: UTF-8 for one that knows
// isc_dpb_utf8_filename, the workstation's ANSI code page for an older one.
std::string NameForClient(const Target& target, bool utf8FileName);

}   // namespace velmora::db::client

namespace velmora::db {

struct Connection::Impl {
    isc_db_handle attachment = 0;
    // Transactions started on this attachment: they have to be ended (or,
    // when the server is gone, forgotten) before the attachment goes.
    std::vector<Transaction*> transactions;
};

struct Transaction::Impl {
    isc_tr_handle handle = 0;
    Connection* startedOn = nullptr;
};

}   // namespace velmora::db
