#include "db/StatusVector.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include "db/ClientApi.h"
#include "db/Errors.h"
#include "platform/Text.h"

namespace velmora::db::client {

// The vector is a list of (kind, value) clumps ended by isc_arg_end; only
// isc_arg_gds values are error codes, and an isc_arg_cstring clump has a
// length and a text.
template <size_t N>
bool StatusVector::HasCode(const ISC_STATUS (&codes)[N]) const {
    const ISC_STATUS* item = vector_;
    const ISC_STATUS* end = vector_ + ISC_STATUS_LENGTH;
    while (item < end && *item != isc_arg_end) {
        const ISC_STATUS kind = *item++;
        if (item >= end) break;
        if (kind == isc_arg_gds && std::find(std::begin(codes), std::end(codes), *item) != std::end(codes)) return true;
        item += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

bool StatusVector::IsUnreachable() const {
    // "Unable to complete network request to host" (every failure of a
    // socket call, followed by the call that failed), "Error reading data
    // from the connection" (the server closed it), and the two texts on a
    // statement the client no longer has prepared.
    static const ISC_STATUS unreachableCodes[] = {isc_network_error, isc_net_read_err, isc_unprepared_stmt,
                                                  isc_info_unprepared_stmt};
    return HasCode(unreachableCodes);
}

bool StatusVector::IsConnectionLost() const {
    static const ISC_STATUS lostCodes[] = {
        isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
        isc_att_shutdown,  isc_shutdown,           isc_net_server_shutdown,
    };
    return IsUnreachable() || HasCode(lostCodes);
}

bool StatusVector::LockConflicted() const {
    static const ISC_STATUS conflictCodes[] = {isc_lock_conflict, isc_deadlock, isc_update_conflict};
    return HasCode(conflictCodes);
}

std::string StatusVector::Text() const {
    const ClientApi& api = Api();
    std::string text;
    // isc_interprete writes without a bound: the buffer is larger than any
    // message of Firebird's, whose longest is well under 1 KB.
    char line[2048];
    const ISC_STATUS* next = vector_;
    for (;;) {
        ISC_LONG length;
        if (api.interpret) {
            length = api.interpret(line, sizeof line, &next);
        } else {
            ISC_STATUS* cursor = const_cast<ISC_STATUS*>(next);   // it only reads, and moves the pointer
            length = api.interprete(line, &cursor);
            next = cursor;
        }
        if (length <= 0) break;
        // Every line after the first starts with "-", as Firebird's own
        // tools write a status.
        if (!text.empty()) text += "\n-";
        text.append(line, strnlen(line, sizeof line));
    }
    return platform::AnsiToUtf8(text);
}

void StatusVector::Throw() const {
    const std::string text = Text();
    if (LockConflicted()) throw LockConflict(text);
    if (IsUnreachable()) throw DatabaseUnreachable(text);
    if (IsConnectionLost()) throw ConnectionLost(text);
    throw DatabaseError(text);
}

}   // namespace velmora::db::client
