#include "db/ConnectionBlock.h"
#include <ibase.h>
#include "db/Errors.h"

namespace velmora::db::client {

ConnectionBlock::ConnectionBlock(const ConnectionOptions& options, bool utf8FileName) : bytes_(1, isc_dpb_version1) {
    // Our texts are UTF-8, the database's name too: said so, a Windows
    // client passes it on as it is, instead of reading it in the ANSI code
    // page (a folder with accents would name another file on the server).
    if (utf8FileName) {
        bytes_ += static_cast<char>(isc_dpb_utf8_filename);
        bytes_ += '\0';
    }
    if (!options.user.empty()) AddText(isc_dpb_user_name, options.user);
    if (!options.password.empty()) AddText(isc_dpb_password, options.password);
}

void ConnectionBlock::AddText(unsigned char tag, std::string_view value) {
    // A clump's length is one byte.
    if (value.size() > 255) throw DatabaseError("valor longo demais no bloco de parâmetros da conexão");
    bytes_ += static_cast<char>(tag);
    bytes_ += static_cast<char>(value.size());
    bytes_ += value;
}

void ConnectionBlock::AddNumber(unsigned char tag, int32_t value) {
    // Four bytes, least significant first, whatever the machine.
    const auto bits = static_cast<uint32_t>(value);
    bytes_ += static_cast<char>(tag);
    bytes_ += '\4';
    for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>((bits >> shift) & 0xFF);
}

}   // namespace velmora::db::client
