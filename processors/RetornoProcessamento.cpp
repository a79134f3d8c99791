// Processing results ("*-pro-rec.xml"): the authorisation of an MDF-e.
#include <algorithm>
#include <chrono>

#include "platform/FileSystem.h"
#include "processors/LeituraXml.h"
#include "processors/Processadores.h"

namespace velmora {

namespace {

// The status at the top of the answer is the lot's: the transmitter writes
// the tax authority's answers as they come, and a processed lot carries
// "104" there ("100" is kept for answers that carry the MDF-e's own status
// at the top). The MDF-e's outcome is inside protMDFe/infProt.
bool LoteProcessado(const std::string& cStat) { return cStat == "100" || cStat == "104"; }

}   // namespace

Outcome TrataRetornoProcessamento(CompanyPass& p, const std::string& name) {
    if (!p.ArquivoEhMDFe(name)) return Fate::NotMDFe;
    // The transmitter may still be writing a result it has just dropped: one
    // written a while ago (a backlog) is taken at once, a fresh one once it
    // has settled. Only a file of the MDF-e is waited for.
    p.WaitToSettle(name);
    const auto leitura = p.LoadReturnFile(name);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);

    pugi::xml_node root = ElementoRaiz(p.Document());
    const std::string cStatLote = Texto(root, "cStat");
    if (!LoteProcessado(cStatLote)) {
        Outcome r = TratamentoErro(p, name);
        r.status = cStatLote;
        return r;
    }

    pugi::xml_node infProt = Container(Container(root, "protMDFe"), "infProt");
    const std::string chMDFe = Texto(infProt, "chMDFe");
    const std::string dhRecbto = ConverteDataHora(Texto(infProt, "dhRecbto"));
    const std::string cStat = Texto(infProt, "cStat");
    const std::string nProt = Texto(infProt, "nProt");

    const int32_t id = p.BuscaIdMDFe("MDFe" + chMDFe);
    if (id == 0) return TratamentoErro(p, name);

    p.ExecutaAtualizacao(InstrucaoProtocolo(cStatLote, nProt, dhRecbto, cStat, id));
    Outcome r;
    if (cStat == "100") {
        r = TratamentoAceite(p, name, &Contadores::iMDFeAutorizada);
        // Printed by the workstation whose move filed the result, once.
        if (r.fate == Fate::Applied) ImprimeMDFe(p, id);
    } else {
        r = TratamentoErro(p, name, &Contadores::iMDFeErro);
    }
    return r.With(id, cStat, nProt);
}

}   // namespace velmora
