#pragma once
// The connection of a database session, over Firebird's C API.
#include <memory>
#include <string>
#include "db/Errors.h"

namespace velmora::db {

class Transaction;

// What a connection is opened with. The user is never asked for anything:
// an empty user or password is simply not sent.
struct ConnectionOptions {
    std::string user;
    std::string password;
    // Every statement is prepared and run in this dialect (3: quoted
    // identifiers, exact numerics, DATE without time).
    unsigned sqlDialect = 3;
};

// IBD_BancoDados. A database name without a server part ("/x/y.fdb",
// "D:\Dados\ERP.FDB") is asked of the Firebird client in its default provider
// order: a file that the local server has open is reached through it, any
// other is opened with the embedded engine. "host:path" goes through that
// server. Windows paths go through the drive map.
//
// Making one opens nothing: Connect, or the first statement that needs the
// connection, attaches. After a disconnect the object keeps its name and
// options, and the next statement attaches again with them.
class Connection {
public:
    Connection(std::string name, std::string databaseName, ConnectionOptions options);
    ~Connection();   // disconnects (the open transaction commits first)
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& DatabaseName() const { return databaseName_; }
    void SetDefaultTransaction(Transaction* transaction) { defaultTransaction_ = transaction; }
    Transaction* DefaultTransaction() const { return defaultTransaction_; }

    void Connect();   // throws DatabaseError
    // Ends every open transaction with its default action (commit) and
    // detaches. When the server is already gone only the handles are let
    // go, without an error.
    void Disconnect();
    bool Connected() const;
    void EnsureConnected() {
        if (!Connected()) Connect();
    }

private:
    friend class Transaction;
    friend class Query;
    struct Impl;
    std::string name_;
    std::string databaseName_;
    ConnectionOptions options_;
    Transaction* defaultTransaction_ = nullptr;
    std::unique_ptr<Impl> impl_;
};

// The file of the Firebird client library the sessions use, loaded when
// first needed ("/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
// "C:\ERP\fbclient.dll"). Throws DatabaseUnreachable without a usable one.
std::string ClientLibraryFile();

}   // namespace velmora::db
