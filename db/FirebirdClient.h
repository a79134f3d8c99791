#pragma once
// What the classes of db/ share about the Firebird client: who releases an
// interface, how a status vector becomes a DatabaseError, how a database
// name is read and how the parameter blocks are built. Only db/ includes it.
#include <firebird/Interface.h>
#include <memory>
#include <string>
#include <vector>
#include "db/Connection.h"
#include "db/Transaction.h"

namespace velmora::db::client {

Firebird::IMaster* Master();

// Interfaces we hold are released on every path; the calls that end an
// object (detach, commit, close, free) release it themselves when they
// succeed, so the owner lets go of the pointer right after them.
struct Releaser {
    void operator()(Firebird::IReferenceCounted* object) const { object->release(); }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser>;

struct Disposer {
    void operator()(Firebird::IDisposable* object) const { object->dispose(); }
};
template <class T>
using Owned = std::unique_ptr<T, Disposer>;

// A status vector for one chain of calls; a failing call throws
// Firebird::FbException.
class Status {
public:
    Status() : raw_(Master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::IStatus* raw_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Firebird's own text for the errors in a status vector, every line of it.
std::string StatusText(Firebird::IStatus* status);

// True when the errors say the session is gone (network failure, lost
// connection, shutdown, the attachment ended): nothing can be ended there
// any more, the handles can only be dropped.
bool IsConnectionLost(Firebird::IStatus* status);

// True for the part of those that puts the database out of reach for good:
// the network request to the host failed, reading from the connection
// failed, or the client lost its prepared statement.
bool IsUnreachable(Firebird::IStatus* status);

// True when the errors say another transaction holds what the statement
// needed (lock conflict, deadlock, update conflict).
bool LockConflicted(Firebird::IStatus* status);

// Runs client calls with a fresh status; Firebird's errors leave as
// DatabaseError (or the kind of it their codes say) carrying Firebird's text.
template <class Work>
decltype(auto) Guarded(Work&& work) {
    try {
        Status status;
        return work(status.get());
    } catch (const Firebird::FbException& e) {
        if (LockConflicted(e.getStatus())) throw LockConflict(StatusText(e.getStatus()));
        if (IsUnreachable(e.getStatus())) throw DatabaseUnreachable(StatusText(e.getStatus()));
        if (IsConnectionLost(e.getStatus())) throw ConnectionLost(StatusText(e.getStatus()));
        throw DatabaseError(StatusText(e.getStatus()));
    }
}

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

// The connection parameter block: isc_dpb_user_name, then isc_dpb_password,
// each only when given.
Owned<Firebird::IXpbBuilder> ConnectionBlock(Firebird::ThrowStatusWrapper* status, const ConnectionOptions& options);

// The transaction parameter block: version 3, write, then the options'
// isc_tpb_read_committed, isc_tpb_rec_version and isc_tpb_nowait.
std::vector<unsigned char> TransactionBlock(const TransactionOptions& options);

}   // namespace velmora::db::client

namespace velmora::db {

struct Connection::Impl {
    client::Ref<Firebird::IProvider> provider;
    client::Ref<Firebird::IAttachment> attachment;
    // Transactions started on this attachment: they have to be ended (or,
    // when the server is gone, forgotten) before the attachment goes.
    std::vector<Transaction*> transactions;
};

struct Transaction::Impl {
    client::Ref<Firebird::ITransaction> handle;
    Connection* startedOn = nullptr;
};

}   // namespace velmora::db
