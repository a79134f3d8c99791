#pragma once
// The monitor's one database session: the connection (IBD_BancoDados) and
// its one transaction (IBT_BancoDados), opened on the ERP's database and
// closed again. The engine keeps one for the whole run; a company pass and
// the update check run their statements in it.
#include <memory>
#include <string>
#include "db/Database.h"

namespace velmora {

class Session {
public:
    Session() = default;
    ~Session();   // closes what is open, quietly
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Makes the connection and its transaction for `location` and attaches.
    // Throws the database layer's error when the database cannot be reached;
    // the objects stay, and the next statement attaches again.
    void Open(const std::string& location);
    // Ends the transaction (commit) and detaches; the objects go also when
    // closing throws, so that a session that could not be closed cleanly is
    // not kept for a later statement to meet.
    void Close();

    // Throws Error while the session is closed.
    db::Connection& Connection();
    db::Transaction& Transaction();
    bool IsOpen() const { return connection_ != nullptr; }
    bool Connected() const;
    std::string DatabaseName() const;

private:
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Transaction> transaction_;
};

}   // namespace velmora
