#pragma once
// The exchange folder tree shared with the transmitter: root (from the
// database), company folder (the CNPJ as stored) and the folders by kind.
#include <cstdint>
#include <string>
#include <vector>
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

// An emitting company as the cycle lists it: the ids its MDF-e records
// carry as mov_mdf.id_empresa, which names the company's own cad_pessoa row
// by its id_pessoa (cad_pessoa.id_empresa is the person record's owner in a
// multi-company ERP, another thing), and its CNPJ as stored, its folder's
// name. Two emitting rows with one CNPJ share one folder, so the folder's
// records are those of both.
struct Company {
    std::vector<int32_t> ids;
    std::string cnpj;
};

// The statement that lists the emitting companies.
inline constexpr const char* kCompaniesStatement =
    " select pe.id_pessoa, pe.no_cnpj_cpf from cad_pessoa pe where pe.st_emitente_mdfe = 'S' and pe.no_cnpj_cpf is "
    "not null";

// Every emitting company, in the order the database gives its rows, fetched
// at once so that the list is fixed for the cycle; the rows of one CNPJ
// (letter case aside, as Windows names folders) are one company, which the
// journal tells once.
std::vector<Company> LeEmpresas(db::Connection& connection);

// The company's ids as an SQL list: "3, 7".
std::string IdList(const Company& company);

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
