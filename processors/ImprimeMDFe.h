#pragma once
// Printing an authorised MDF-e: in a pass, and again later for one this
// workstation could not print.
#include <cstdint>
#include <string>
#include "db/Database.h"
#include "processors/CompanyPass.h"

namespace velmora {

// What became of one printing of an authorised MDF-e.
struct Impressao {
    enum class Resultado {
        Iniciada,           // the tool was started with the document
        SemDocumento,       // the authorised document is not in the tree
        FalhaNoImpressor,   // the tool is missing or could not be started
    };
    Resultado resultado = Resultado::Iniciada;
    std::string numero;      // the MDF-e's number, for the messages
    std::string documento;   // the document (the one looked for first, when none was found)
    std::string motivo;      // why it was not printed
};

// Starts the printing tool on the authorised MDF-e `id` of the company folder
// `companyFolder` under `root`, through `qryPesquisa`. The document is looked for
// in the current month's folder, then in the folder of the month the access
// key names (the transmitter files it by the month of emission), and is
// used only as a plain file with no link on its way from the root.
Impressao ImprimeAutorizado(db::Query& qryPesquisa, int32_t id, const std::string& root,
                            const std::string& companyFolder);

// True when the printing tool is where it is started from.
bool PrintingToolPresent();

// Prints an authorised MDF-e in a pass. When the document is missing, tells
// the user and abandons the pass (SilentAbort); when the tool is missing or
// cannot be started, the journal says so and the MDF-e is kept to be
// printed later (PassMemory::unprinted).
void ImprimeMDFe(CompanyPass& p, int32_t id);

}   // namespace velmora
