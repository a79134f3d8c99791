/*
 * Reads a database name as a local file, made native, or a server "host:path" kept as given, and
 * encodes it for the client.
 */
#include "db/FirebirdClient.h"
#include <cctype>
#include "platform/DatabaseClient.h"
#include "platform/Paths.h"

namespace velmora::db::client {

Target ResolveDatabaseName(const std::string& name) {
    const size_t colon = name.find(':');
    const bool drive = colon == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
    const bool rooted = !name.empty() && platform::IsSeparator(name[0]);
    // "srv:/x.fdb" has its colon at 3 and stays remote; "C:\x" and "x.fdb" are files.
    if (colon == std::string::npos || colon == 0 || drive || rooted) return {platform::ToNative(name), true};
    return {name, false};
}

std::string NameForClient(const Target& target, bool utf8FileName) {
    return utf8FileName ? target.path : platform::InClientCodePage(target.path);
}

}   // namespace velmora::db::client
