#pragma once
// The return-file processors, in the order one company pass runs them. Each
// row of kProcessadores is a processor: its name (the one the journal shows),
// the mask it lists the return folder with, and what it does with one file.
#include <cstdint>
#include <string>
#include "processors/CompanyPass.h"

namespace velmora {

// One file each.
Outcome TrataNumeroLote(CompanyPass& p, const std::string& nome);
// A lot's receipt ("<lot, 15 digits>-rec.xml") that came after its
// lot-number file was handled: applied to the company's record of that lot.
// One that matches no lot of the company waits kReciboSemLote for its
// lot-number file, then goes to "\Erro\" as an unknown lot.
Outcome TrataReciboAtrasado(CompanyPass& p, const std::string& nome);
inline constexpr std::chrono::minutes kReciboSemLote{10};
Outcome TrataRetornoProcessamento(CompanyPass& p, const std::string& nome);
Outcome TrataRetornoEvento(CompanyPass& p, const std::string& nome);
Outcome TrataRetornoSituacao(CompanyPass& p, const std::string& nome);
Outcome TrataErroRecibo(CompanyPass& p, const std::string& nome);
Outcome TrataErroSituacao(CompanyPass& p, const std::string& nome);
Outcome TrataErroProcessamento(CompanyPass& p, const std::string& nome);
Outcome TrataErroMDFe(CompanyPass& p, const std::string& nome);
Outcome TrataErroEnvioLote(CompanyPass& p, const std::string& nome);
Outcome TrataErroEvento(CompanyPass& p, const std::string& nome);

// "*-rec.err*" also matches every "*-pro-rec.err*" name; since the receipt
// errors are walked first, a processing error present when the pass starts
// is counted as a lot with error.
inline constexpr Processor kProcessadores[] = {
    {"ProcessaNumeroLote", "MDFe*-num-lot.xml*", TrataNumeroLote},
    {"ProcessaReciboAtrasado", "???????????????-rec.xml", TrataReciboAtrasado},
    {"ProcessaRetornoProcessamento", "*-pro-rec.xml*", TrataRetornoProcessamento},
    {"ProcessaRetornoEvento", "MDFe*-eve.xml*", TrataRetornoEvento},
    {"ProcessaRetornoSituacao", "*-sit.xml*", TrataRetornoSituacao},
    {"ProcessaErroRecibo", "*-rec.err*", TrataErroRecibo},
    {"ProcessaErroSituacao", "*-sit.err*", TrataErroSituacao},
    {"ProcessaErroProcessamento", "*-pro-rec.err*", TrataErroProcessamento},
    {"ProcessaErroMDFe", "*mdfe.err*", TrataErroMDFe},
    {"ProcessaErroEnvioLote", "*env-loterps.err*", TrataErroEnvioLote},
    {"ProcessaErroEvento", "*-eve.err*", TrataErroEvento},
};

// The two ways a result leaves the return folder once its record was looked
// up, shared by the processing-result, event and status-query processors and
// the lot's receipt. Both move the file first: the counters and the question
// follow only when this monitor's move took the file.
// Rejected: the file to "\Erro\", then iConfirmacaoErro + 1 (and `outro`
// + 1), then the question whether to show it.
Outcome TratamentoErro(CompanyPass& p, const std::string& nome, int32_t Contadores::*outro = nullptr);
// Applied: the file to "\Retorno\OK\", then the outcome's counter + 1.
Outcome TratamentoAceite(CompanyPass& p, const std::string& nome, int32_t Contadores::*contador);

// The protocol statement of an authorisation (processing results and status
// queries): lot or document status, protocol, processing time, MDF-e status.
std::string InstrucaoProtocolo(const std::string& cStatLote, const std::string& nProt, const std::string& dhRecbto,
                               const std::string& cStat, int32_t id);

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
// `cnpjPasta` under `root`, through `qryPesquisa`. The document is looked for
// in the current month's folder, then in the folder of the month the access
// key names (the transmitter files it by the month of emission), and is
// used only as a plain file with no link on its way from the root.
Impressao ImprimeAutorizado(db::Query& qryPesquisa, int32_t id, const std::string& root, const std::string& cnpjPasta);

// True when the printing tool is where it is started from.
bool PrintingToolPresent();

// Prints an authorised MDF-e in a pass. When the document is missing, tells
// the user and abandons the pass (SilentAbort); when the tool is missing or
// cannot be started, the journal says so and the MDF-e is kept to be
// printed later (PassServices::NotPrinted).
void ImprimeMDFe(CompanyPass& p, int32_t id);

// The receipt's statement (status as read, receipt number, time, mean time).
std::string InstrucaoRecibo(const std::string& cStat, const std::string& nRec, const std::string& dhRecbto,
                            const std::string& tMed, int32_t id);
}   // namespace velmora
