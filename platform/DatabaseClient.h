#pragma once
// The database client library: the one entry db/ needs from it, the address
// of its master interface. Under Linux the client is linked into the
// program; under Windows fbclient.dll comes with the Firebird of every ERP
// workstation, so the program is not tied to one client version and loads
// it when the first session is opened.
#include <string>
#include "platform/Error.h"

namespace velmora::platform {

// The client library could not be loaded, or it has no master interface.
// The message says which file was looked for where, and the system's reason.
class ClientLibraryMissing : public Error {
public:
    using Error::Error;
};

// The master interface (a Firebird::IMaster*), loaded on first use and kept
// for the life of the process. Throws ClientLibraryMissing; a later call
// tries again, so a client installed while the program waits is found.
void* DatabaseClientMaster();

}   // namespace velmora::platform
