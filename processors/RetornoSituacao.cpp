// Status-query results (key + "-sit.xml"): the protocol of an authorised
// MDF-e and a closing or cancellation found among its events.
#include "platform/Journal.h"
#include "platform/Text.h"
#include "processors/LeituraXml.h"
#include "processors/Processadores.h"
#include "processors/ValoresSql.h"

namespace velmora {

namespace {

const char* const kEncerramento = "110112";
const char* const kCancelamento = "110111";

struct EventoAtual {
    pugi::xml_node infEvento;
    pugi::xml_node detEvento;   // may be absent until it is needed
    std::string tpEvento;
};

EventoAtual LeEvento(const pugi::xml_node& eventoMDFe) {
    EventoAtual evento;
    evento.infEvento = Container(eventoMDFe, "infEvento");
    evento.detEvento = evento.infEvento.child("detEvento");
    evento.tpEvento = Texto(evento.infEvento, "tpEvento");
    return evento;
}

bool EncerraOuCancela(const EventoAtual& e) { return e.tpEvento == kEncerramento || e.tpEvento == kCancelamento; }

// Not the event result's form (RetornoEvento.cpp) on purpose: the query carries only the
// event's details (their nProt, quoted, and dhEvento), and an event it lists was registered: 135.
void GravaEvento(CompanyPass& p, int32_t id, const EventoAtual& evento, const char* detalhe, const char* sufixo) {
    if (!evento.detEvento) throw Error("Elemento detEvento não encontrado no arquivo de retorno");
    std::string nProt = Texto(Container(evento.detEvento, detalhe), "nProt");
    if (nProt.empty()) return;
    std::string dhEvento = ConverteDataHora(Texto(evento.infEvento, "dhEvento"));
    std::string s = sufixo;
    p.ExecutaAtualizacao(" update mov_mdfe set NO_PROTOCOLO_" + s + "_MDFE = " + LiteralOrNull(nProt) + "," +
                         " DH_PROCESSA_" + s + "_MDFE = " + LiteralOrNull(dhEvento) + "," + " CD_ST_" + s +
                         "_MDFE = 135" + " where id_mdf = " + std::to_string(id));
}

// Only the first registered event decides whether there is anything to
// look for: behind passage registrations, the first closing or cancellation
// among the document element's children is the one recorded.
void ProcessaEventos(CompanyPass& p, int32_t id, const pugi::xml_node& root) {
    pugi::xml_node primeiro = root.child("procEventoMDFe");
    if (!primeiro) return;
    EventoAtual atual = LeEvento(Container(primeiro, "eventoMDFe"));
    if (atual.tpEvento == "310620" || atual.tpEvento == "510620") {
        for (pugi::xml_node filho = root.first_child(); filho; filho = filho.next_sibling()) {
            if (pugi::xml_node eventoMDFe = filho.child("eventoMDFe")) atual = LeEvento(eventoMDFe);
            if (EncerraOuCancela(atual)) break;
        }
    }
    if (atual.tpEvento == kEncerramento) GravaEvento(p, id, atual, "evEncMDFe", "ENC");
    if (atual.tpEvento == kCancelamento) GravaEvento(p, id, atual, "evCancMDFe", "CAN");
}

}   // namespace

Outcome TrataRetornoSituacao(CompanyPass& p, const std::string& name) {
    const std::string path = p.ReturnFolder() + name;
    const std::string final = platform::Utf8Right(path, 52);
    if (!p.ArquivoEhMDFe(name)) return Fate::NotMDFe;
    const auto leitura = p.LoadReturnFile(name);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);

    const std::string key = platform::Utf8Left(final, platform::Utf8Length(final) - 8);
    pugi::xml_node root = ElementoRaiz(p.Document());
    // The record is chosen by the name; a name that another document was
    // given (by mistake or on purpose) must not write that record.
    const std::string chMDFe = Texto(root.child("protMDFe").child("infProt"), "chMDFe");
    if (!chMDFe.empty() && chMDFe != key) {
        platform::journal::Write("arquivo " + name + " traz a chave " + platform::Excerpt(chMDFe) +
                                 ", não a do nome: nenhum registro é alterado");
        return TratamentoErro(p, name, &Contadores::iMDFeErro);
    }
    const int32_t id = p.BuscaIdMDFe("MDFe" + key);
    if (id == 0) return TratamentoErro(p, name, &Contadores::iMDFeErro);

    const std::string cStatDoc = Texto(root, "cStat");
    if (cStatDoc != "100" && cStatDoc != "101" && cStatDoc != "132")
        return TratamentoErro(p, name, &Contadores::iMDFeErro).With(id, cStatDoc, "");

    pugi::xml_node infProt = Container(Container(root, "protMDFe"), "infProt");
    const std::string dhRecbto = ConverteDataHora(Texto(infProt, "dhRecbto"));
    const std::string cStat = Texto(infProt, "cStat");
    const std::string nProt = Texto(infProt, "nProt");
    if (cStat == "100") p.ExecutaAtualizacao(InstrucaoProtocolo(cStatDoc, nProt, dhRecbto, cStat, id));
    ProcessaEventos(p, id, root);
    return TratamentoAceite(p, name, &Contadores::iMDFeAutorizada).With(id, cStatDoc, nProt);
}

}   // namespace velmora
