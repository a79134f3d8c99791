#pragma once
// The exchange folder tree shared with the transmitter: root (from the
// database), company folder (the CNPJ as stored) and the folders by kind.
#include <cstdint>
#include <string>
#include "db/Database.h"
#include "platform/Error.h"

namespace velmora {

// The largest file of the exchange tree the monitor reads: real results are
// kilobytes, and a link to a device or a sparse file of gigabytes must not be
// read into memory.
inline constexpr uint64_t kMaxTreeFileBytes = 16u * 1024 * 1024;

// The folders of a company's tree, by the kind numbers the ERP and the
// transmitter know them by. There is no kind 7.
enum class FolderKind {
    Envio = 1,              // "\Envio\"
    EnvioEmLote = 2,        // "\EnvioEmLote\"
    Retorno = 3,            // "\Retorno\": the results the monitor reads
    Enviado = 4,            // "\Enviado\"
    Erro = 5,               // "\Erro\": rejected results and error files
    Validar = 6,            // "\Validar\"
    Validado = 8,           // "\Validar\Validado\"
    Autorizados = 9,        // "\Enviado\Autorizados\": documents to print
    Denegados = 10,         // "\Enviado\Denegados\"
    EmProcessamento = 11,   // "\Enviado\EmProcessamento\"
    RetornoOK = 12,         // "\Retorno\OK\": applied results
};

// An emitting company as the cycle lists it: its id (cad_pessoa.id_empresa,
// which its MDF-e records carry as mov_mdf.id_empresa) and its CNPJ as
// stored, its folder's name.
struct Company {
    int32_t id = 0;
    std::string cnpj;
};

// A company folder of the exchange tree that is a symbolic link (or lies
// below one): the company is not processed while it is.
class LinkedFolder : public Error {
public:
    using Error::Error;
    const char* TypeName() const noexcept override { return "EPastaComLink"; }
};

// The exchange root from tab_parametro, ending in a separator. A root that
// holds a double quote or a control character is refused (Error): it would
// end up in the printing tool's parameter text and in every path the
// monitor shows.
std::string LeCaminhoRaizMDFe(db::Connection& connection);
// True when a company's CNPJ (or CPF) from cad_pessoa may name its folder
// and reach the printing tool's parameters: ASCII letters and digits only,
// not empty. Anything else could name a folder elsewhere ("..", "/") or
// end a quoted parameter.
bool IsFolderCnpj(const std::string& cnpj);
// Root, CNPJ and the kind's suffix, joined as they are.
std::string MontaCaminho(FolderKind kind, const std::string& root, const std::string& cnpj);
// Makes sure the company's tree exists, parents first; failures pass quietly.
// Nothing is made through a link: a company folder that is a link (or lies
// below one) throws LinkedFolder before anything is created, and each folder
// is made reached from the root without following one.
void CriaPastas(const std::string& root, const std::string& cnpj);

}   // namespace velmora
