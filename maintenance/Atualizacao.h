#pragma once
// The update check at start-up and the names it records when the session opens.
#include <cstdint>
#include <functional>
#include <string>
#include "db/Database.h"
#include "processors/EngineServices.h"
#include "maintenance/UpdateState.h"
#include "maintenance/VersaoBanco.h"
#include "platform/Download.h"

namespace velmora {

// The program file name, program folder and update folder (derived from the
// server configuration file's path). The session hands its database name
// over too, as the ERP's programs do; the monitor has no use for it.
UpdateState PreparaAtualizacao(const std::string& databaseName, const std::string& serverIniPath);

// The update check against `recorded`, the names PreparaAtualizacao gave
// when the session opened; the version bookkeeping runs in the engine's
// session. Mode 1 runs the whole check; may end the program (EndProgram) or
// hand over to the updater (the process exits at once). An updater that
// cannot be started is reported on the state line and the current version
// goes on. Returns the version bookkeeping's values (empty when it did not
// run).
VersaoBanco VerificaAtualizacao(EngineServices& services, const UpdateState& recorded, int mode);

// Dispatches the window's messages while a download waits on the network;
// may throw (the end of the program chosen meanwhile), which abandons the
// download and goes on up to the caller.
using MessagePump = std::function<void()>;

// Downloads the updater into the shared update folder. Several workstations
// may start together: each downloads under a name of its own and puts its
// copy in place with a rename that never replaces, so a copy that another
// one put there first is kept, and no half-written file is ever seen under
// the updater's name. True when the download went through or another
// workstation's copy is in place; nothing of a failed download is left
// behind.
bool DownloadUpdater(const std::string& updateFolder, const MessagePump& pump = {});

// One GET of `url` into `destino`, a new file (anything already under that
// name, a link included, makes the creation fail, which throws
// FileCreateError before anything is sent). True only for a 200 answer
// received whole (as long as its Content-Length says, when it says) that is
// a Windows program of at most the size limit: everything else is refused,
// the journal says why, and the file is removed. Redirections are not
// followed. Over https the server's certificate and host name must check out
// against the system's certificate authorities.
bool BaixaArquivo(const std::string& url, const std::string& destino, const MessagePump& pump = {});

// How long a download may take and how big it may be (the platform's
// defaults: start-up waits on the download, so a server that accepts the
// connection and then says nothing, trickles, or never ends must not hold
// the program for ever or fill the shared folder; the updater is a few MB).
// Its headers are the update request's own, whatever is set here.
// Tests shorten the limits; the program keeps the defaults.
void SetDownloadLimits(const platform::DownloadOptions& limits);

// The maker's web server, without a trailing "/": https, so that what every
// workstation will run comes only from a server that proves who it is.
// VELMORA_UPDATE_URL replaces the built-in address (a mirror, or a test
// server); an http address given there is used as it is.
std::string EnderecoSite();
// The file's last-write date-time as text: short date, a blank, long time
// (the time left out at exactly midnight); empty when the file is missing.
std::string DataArquivo(const std::string& path);

}   // namespace velmora
