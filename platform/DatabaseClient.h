#pragma once
// The database client library, reached through Firebird's C API (the
// isc_* entries), which every client an ERP workstation may carry exports:
// InterBase's gds32.dll, and Firebird's client from 1.5 up to 5. Under Linux
// the client is linked into the program; under Windows the one the
// workstation has is loaded when the first session is opened, so the
// program is tied to no client version. Which entries there are and what
// they mean is db/'s business: here they are only names and addresses.
#include <string>
#include "platform/Error.h"

namespace velmora::platform {

// No client library could be loaded, or none of those found exports the C
// API. The message says which file was looked for where, and the reason.
class ClientLibraryMissing : public Error {
public:
    using Error::Error;
};

// The address of the client's entry of that C name, or nullptr when the
// loaded client has none by that name (an older client lacks the newer
// entries). The library is loaded on first use and kept for the life of the
// process. Throws ClientLibraryMissing; a later call tries again, so a
// client installed while the program waits is found.
void* DatabaseClientEntry(const char* name);

// The file the client library was loaded from, as the journal names it.
// Throws ClientLibraryMissing as DatabaseClientEntry does.
std::string DatabaseClientFile();

// A text as a client from before UTF-8 file names reads a database's name:
// in the ANSI code page of the Windows workstation (a character it has not
// got becomes "?"); unchanged elsewhere, where file names are bytes.
std::string InClientCodePage(const std::string& utf8);

}   // namespace velmora::platform
