#pragma once
// The errors of the database layer. Firebird's full status text is always
// the message: the user sees the server's own words.
#include <string>
#include "platform/Error.h"

namespace velmora::db {

// Any error the server or the client library reports.
class DatabaseError : public Error {
public:
    explicit DatabaseError(const std::string& message) : Error(message) {}
    const char* TypeName() const noexcept override { return "EDatabaseError"; }
};

// A row the statement needs is held by another transaction: another
// workstation's monitor or an ERP user editing the record has it. The
// session waits for nobody (nowait), so the statement failed whole and
// nothing of it was kept.
class LockConflict : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The session itself is gone: the server or the network went away, the
// database was shut down, or an administrator ended our attachment. Every
// statement would fail alike, unlike an error of one statement (a value the
// column cannot take), which leaves the session as it was. Disconnecting
// then only lets go of the handles, and the next statement connects again.
class ConnectionLost : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The database is out of reach for good: the network request to the host
// could not be completed, reading from the connection failed, or the client
// lost the statement it had prepared there ("Unable to complete network
// request to host", "Error reading data from the connection", "Attempt to
// execute an unprepared dynamic SQL statement"). The monitor ends on these;
// a shutdown or an ended attachment is only lost and is tried again.
class DatabaseUnreachable : public ConnectionLost {
public:
    using ConnectionLost::ConnectionLost;
};

}   // namespace velmora::db
