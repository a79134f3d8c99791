#include "db/FirebirdClient.h"
#include <algorithm>
#include <cctype>
#include <ibase.h>
#include "platform/DatabaseClient.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace velmora::db::client {

Firebird::IMaster* Master() {
    try {
        return static_cast<Firebird::IMaster*>(platform::DatabaseClientMaster());
    } catch (const platform::ClientLibraryMissing& e) {
        // Without the client no session can be had: the database is out
        // of reach for this program, and the user reads why.
        throw DatabaseUnreachable(e.Message());
    }
}

std::string StatusText(Firebird::IStatus* status) {
    std::vector<char> buffer(16 * 1024);
    unsigned length =
        Master()->getUtilInterface()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
    length = std::min<unsigned>(length, static_cast<unsigned>(buffer.size()));
    std::string text(buffer.data(), length);
    // formatStatus may count the terminating zero; the message must not.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return platform::AnsiToUtf8(text);
}

namespace {

// The vector is a list of (kind, value) clumps; only isc_arg_gds values are
// error codes, and an isc_arg_cstring clump has a length and a text.
template <size_t N>
bool HasCode(Firebird::IStatus* status, const ISC_STATUS (&codes)[N]) {
    const intptr_t* item = status->getErrors();
    while (*item != isc_arg_end) {
        const intptr_t kind = *item++;
        if (kind == isc_arg_gds && std::find(std::begin(codes), std::end(codes), *item) != std::end(codes)) return true;
        item += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

}   // namespace

bool IsUnreachable(Firebird::IStatus* status) {
    // "Unable to complete network request to host" (every failure of a
    // socket call, followed by the call that failed), "Error reading data
    // from the connection" (the server closed it), and the two texts on a
    // statement the client no longer has prepared.
    static const ISC_STATUS unreachableCodes[] = {isc_network_error, isc_net_read_err, isc_unprepared_stmt,
                                                  isc_info_unprepared_stmt};
    return HasCode(status, unreachableCodes);
}

bool IsConnectionLost(Firebird::IStatus* status) {
    static const ISC_STATUS lostCodes[] = {
        isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
        isc_att_shutdown,  isc_shutdown,           isc_net_server_shutdown,
    };
    return IsUnreachable(status) || HasCode(status, lostCodes);
}

bool LockConflicted(Firebird::IStatus* status) {
    static const ISC_STATUS conflictCodes[] = {isc_lock_conflict, isc_deadlock, isc_update_conflict};
    return HasCode(status, conflictCodes);
}

Target ResolveDatabaseName(const std::string& name) {
    const size_t colon = name.find(':');
    const bool drive = colon == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
    const bool rooted = !name.empty() && platform::IsSeparator(name[0]);
    if (colon == std::string::npos || colon == 0 || drive || rooted) return {platform::ToNative(name), true};
    return {name, false};
}

Owned<Firebird::IXpbBuilder> ConnectionBlock(Firebird::ThrowStatusWrapper* status, const ConnectionOptions& options) {
    Owned<Firebird::IXpbBuilder> dpb(
        Master()->getUtilInterface()->getXpbBuilder(status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // Our texts are UTF-8, the database's name too: said so, the Windows
    // client passes it on as it is, instead of reading it in the ANSI code
    // page (a folder with accents would name another file on the server).
    dpb->insertTag(status, isc_dpb_utf8_filename);
    if (!options.user.empty()) dpb->insertString(status, isc_dpb_user_name, options.user.c_str());
    if (!options.password.empty()) dpb->insertString(status, isc_dpb_password, options.password.c_str());
    return dpb;
}

std::vector<unsigned char> TransactionBlock(const TransactionOptions& options) {
    // The monitor writes: every transaction is a read-write one.
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write};
    if (options.readCommitted) {
        tpb.push_back(isc_tpb_read_committed);
        if (options.recordVersion) tpb.push_back(isc_tpb_rec_version);
    }
    if (options.noWait) tpb.push_back(isc_tpb_nowait);
    return tpb;
}

}   // namespace velmora::db::client
