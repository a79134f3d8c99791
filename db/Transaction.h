#pragma once
// The transaction of a database session, over Firebird's C API.
#include <memory>
#include <string>
#include "db/Errors.h"

namespace velmora::db {

class Connection;
namespace client {
class StatusVector;
}

// How the transaction meets other connections' work. It always writes.
struct TransactionOptions {
    // Each statement sees what other connections have committed by then
    // (isc_tpb_read_committed); otherwise one snapshot from the start.
    bool readCommitted = false;
    // With readCommitted: a row another transaction is changing reads as its
    // latest committed version instead of waiting (isc_tpb_rec_version).
    bool recordVersion = false;
    // A row locked by another transaction fails the statement at once
    // instead of waiting for that transaction to end (isc_tpb_nowait).
    bool noWait = false;
};

// IBT_BancoDados. Making one starts nothing: the first statement that needs
// it connects its connection when needed and starts it. Its default action
// is commit: a disconnect, or the end of the object, commits what it holds.
class Transaction {
public:
    Transaction(std::string name, Connection& connection, TransactionOptions options);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const std::string& Name() const { return name_; }
    // The connection it runs on; null once that connection is gone.
    Connection* DefaultDatabase() const { return connection_; }

    bool Active() const;
    void EnsureStarted();
    // Commits and keeps the transaction open (the version bookkeeping's
    // commits; the processors send " commit retain" as a statement).
    void CommitRetaining();
    void Commit();   // ends it; the next statement starts another

private:
    friend class Connection;
    friend class Query;
    struct Impl;
    void Forget();   // the attachment went away under it, or a statement ended it
    // Its connection is about to detach: commits; false when that failed,
    // with the client's errors left in `status` for the connection to tell
    // a lost server from a refused commit.
    bool CommitBeforeDetach(client::StatusVector& status);
    std::string name_;
    Connection* connection_;
    TransactionOptions options_;
    std::unique_ptr<Impl> impl_;
};

}   // namespace velmora::db
