#pragma once
// What a freshly installed or replaced program does once, when its installer
// left a marker file beside it: a desktop launcher, the installer's leftovers
// removed, and (for the ERP's main programs) the update folder filled from
// the master folder named in the marker.
#include <string>
#include "maintenance/UpdateState.h"

namespace velmora {

// Runs once per start, from the update check, after the update folder exists.
void VerificaPrimeiraExecucao(const UpdateState& estado);

// Puts the shortcut "Novo <program name without its last four characters>"
// on the desktop, replacing one that is there. A failed write is passed
// over.
void CriaAtalho(const UpdateState& estado);

// The user's desktop folder, ending in a separator.
std::string PastaAreaTrabalho();

// Copies every *.exe of the master folder named in the marker file (section
// "configuracao", key "pastamestre") into the update folder, leaving the ones
// already there alone.
void CopiaExecutaveis(const UpdateState& estado);

// The marker file and the installer's leftover, in the program folder.
std::string MarkerFile(const UpdateState& estado);
std::string LeftoverFile(const UpdateState& estado);

}   // namespace velmora
