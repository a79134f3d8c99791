#pragma once
// The return-file processors, in the order one company pass runs them. Each
// row of kProcessadores is a processor: its name (the one the journal shows),
// the mask it lists the return folder with, and what it does with one file.
#include <cstdint>
#include <string>
#include "processors/CompanyPass.h"
#include "processors/ImprimeMDFe.h"
#include "processors/Outcome.h"

namespace velmora {

// A processor: the files its mask lists in the return folder, and what it
// does with one of them.
struct Processor {
    const char* name;
    const char* mask;
    Outcome (*handleFile)(CompanyPass& pass, const std::string& name);
};

// One file each.
Outcome TrataNumeroLote(CompanyPass& p, const std::string& name);
// A lot's receipt ("<lot, 15 digits>-rec.xml") that came after its
// lot-number file was handled: applied to the company's record of that lot.
// One that matches no lot of the company waits kReciboSemLote for its
// lot-number file, then goes to "\Erro\" as an unknown lot.
Outcome TrataReciboAtrasado(CompanyPass& p, const std::string& name);
inline constexpr std::chrono::minutes kReciboSemLote{10};
Outcome TrataRetornoProcessamento(CompanyPass& p, const std::string& name);
Outcome TrataRetornoEvento(CompanyPass& p, const std::string& name);
Outcome TrataRetornoSituacao(CompanyPass& p, const std::string& name);
Outcome TrataErroRecibo(CompanyPass& p, const std::string& name);
Outcome TrataErroSituacao(CompanyPass& p, const std::string& name);
Outcome TrataErroProcessamento(CompanyPass& p, const std::string& name);
Outcome TrataErroMDFe(CompanyPass& p, const std::string& name);
Outcome TrataErroEnvioLote(CompanyPass& p, const std::string& name);
Outcome TrataErroEvento(CompanyPass& p, const std::string& name);

// "*-rec.err*" also matches every "*-pro-rec.err*" name; since the receipt
// errors are walked first, a processing error present when the pass starts
// is counted as a lot with error.
inline constexpr Processor kProcessadores[] = {
    {"ProcessaNumeroLote", "MDFe*-num-lot.xml*", TrataNumeroLote},
    // Fifteen "?" (the lot number); the literal is split so that "??-" is
    // never read as a trigraph.
    {"ProcessaReciboAtrasado",
     "???????????????"
     "-rec.xml",
     TrataReciboAtrasado},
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
// Rejected: the file to "\Erro\", then iConfirmacaoErro + 1 (and `other`
// + 1), then the question whether to show it.
Outcome TratamentoErro(CompanyPass& p, const std::string& name, int32_t Contadores::*other = nullptr);
// Applied: the file to "\Retorno\OK\", then the outcome's counter + 1.
Outcome TratamentoAceite(CompanyPass& p, const std::string& name, int32_t Contadores::*counter);

// The protocol statement of an authorisation (processing results and status
// queries): lot or document status, protocol, processing time, MDF-e status.
std::string InstrucaoProtocolo(const std::string& cStatLote, const std::string& nProt, const std::string& dhRecbto,
                               const std::string& cStat, int32_t id);

// The receipt's statement (status as read, receipt number, time, mean time).
std::string InstrucaoRecibo(const std::string& cStat, const std::string& nRec, const std::string& dhRecbto,
                            const std::string& tMed, int32_t id);
}   // namespace velmora
