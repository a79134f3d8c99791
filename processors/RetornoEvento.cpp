// Event results ("MDFe" + key + "-eve.xml"): closing, cancellation and the
// inclusion of a driver.
#include "db/Sql.h"
#include "platform/Journal.h"
#include "platform/Text.h"
#include "processors/Numeros.h"
#include "processors/LeituraXml.h"
#include "processors/Processadores.h"
#include "processors/ValoresSql.h"

namespace velmora {

namespace {

struct Evento {
    std::string nProt, dhRegEvento, cStat, nSeqEvento;
};

// Closing and cancellation write the same three columns of their own.
// Not the status query's form (RetornoSituacao.cpp) on purpose: this records the
// registration as the authority answered it (its nProt unquoted, dhRegEvento, its cStat).
std::string InstrucaoEncerramentoOuCancelamento(const char* sufixo, const Evento& e, int32_t id) {
    std::string s = sufixo;
    return " update mov_mdfe set NO_PROTOCOLO_" + s + "_MDFE = " + NumberOrNull(e.nProt) + "," + " DH_PROCESSA_" + s +
           "_MDFE = " + "'" + db::DobraAspas(e.dhRegEvento) + "'" + "," + " CD_ST_" + s +
           "_MDFE = " + NumberOrNull(e.cStat) + " where id_mdf = " + std::to_string(id);
}

// Fills a driver row of this MDF-e once: a row that already has its
// protocol or date-time is never overwritten by a later result.
std::string InstrucaoCondutor(const Evento& e, int32_t id) {
    return " update MOV_MDF_CONDUTOR set NO_PROTOCOLO_CONDUTOR = " + NumberOrNull(e.nProt) + "," +
           " DH_PROCESSA_CONDUTOR = " + "'" + db::DobraAspas(e.dhRegEvento) + "'" + "," +
           " CD_ST_CONDUTOR = " + NumberOrNull(e.cStat) + " where id_mdf = " + std::to_string(id) +
           " and no_seq_evento = " + NumberOrNull(e.nSeqEvento) + " and NO_PROTOCOLO_CONDUTOR is null" +
           " and DH_PROCESSA_CONDUTOR is null";
}

// A driver inclusion the authority registered should now stand on a driver
// row of the MDF-e; when no row has its sequence, nothing was recorded and
// the file is filed all the same: the journal says so, for the office to
// add the driver in the ERP.
void ContaCondutor(CompanyPass& p, const Evento& e, int32_t id, const std::string& key) {
    db::Query& qryPesquisa = p.SearchQuery();
    qryPesquisa.Close();
    qryPesquisa.SetSQL(" select count(*) as quantos from MOV_MDF_CONDUTOR where id_mdf = " + std::to_string(id) +
                       " and no_seq_evento = " + NumberOrNull(e.nSeqEvento) +
                       " and NO_PROTOCOLO_CONDUTOR = " + NumberOrNull(e.nProt));
    qryPesquisa.Open();
    if (qryPesquisa.FieldByName("quantos").AsInteger() > 0) return;
    const std::string number = NumeroDaChave(key);
    platform::journal::Write("nenhum condutor com a sequência " + platform::Excerpt(e.nSeqEvento) + " no MDF-e " +
                             (number.empty() ? "id_mdf " + std::to_string(id) : number) + " (empresa " + p.Cnpj() +
                             "): a inclusão registrada pela SEFAZ não foi gravada em nenhum condutor");
}

}   // namespace

Outcome TrataRetornoEvento(CompanyPass& p, const std::string& name) {
    const std::string path = p.ReturnFolder() + name;
    const std::string final = platform::Utf8Right(path, 56);
    if (!p.ArquivoEhMDFe(name)) return Fate::NotMDFe;
    const auto leitura = p.LoadReturnFile(name);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);

    pugi::xml_node infEvento = Container(ElementoRaiz(p.Document()), "infEvento");
    const std::string chMDFe = Texto(infEvento, "chMDFe");
    // A rejected event's answer may lack the key: the file name has it.
    const std::string key =
        !chMDFe.empty() ? "MDFe" + chMDFe : platform::Utf8Left(final, platform::Utf8Length(final) - 8);
    const Evento evento{Texto(infEvento, "nProt"), ConverteDataHora(Texto(infEvento, "dhRegEvento")),
                        Texto(infEvento, "cStat"), Texto(infEvento, "nSeqEvento")};
    const std::string tpEvento = Texto(infEvento, "tpEvento");

    const int32_t id = p.BuscaIdMDFe(key);
    if (id == 0) return TratamentoErro(p, name);
    Outcome r;
    if (evento.nProt.empty()) {
        r = TratamentoErro(p, name, &Contadores::iMDFeErro);
    } else {
        int32_t Contadores::*counter = nullptr;
        if (tpEvento == "110112") {
            p.ExecutaAtualizacao(InstrucaoEncerramentoOuCancelamento("ENC", evento, id));
            counter = &Contadores::iMDFeEncerrada;
        } else if (tpEvento == "110111") {
            p.ExecutaAtualizacao(InstrucaoEncerramentoOuCancelamento("CAN", evento, id));
            counter = &Contadores::iMDFeCancelada;
        } else if (tpEvento == "110114") {
            p.ExecutaAtualizacao(InstrucaoCondutor(evento, id));
            counter = &Contadores::iConfirmacaoRecebida;
            if (evento.cStat == "135") ContaCondutor(p, evento, id, key);
        } else {
            // An event this monitor does not record: the file stays in the
            // return folder for whoever does, and the walk steps past it. It
            // is named on the state line and read again only with the
            // back-off: a few hundred of them must not cost every pass a
            // look-up each.
            r.reason = "evento " + platform::Excerpt(tpEvento) + " não é registrado pelo monitor";
            r.failed = true;
        }
        if (counter)
            r = evento.cStat == "135" ? TratamentoAceite(p, name, counter)
                                      : TratamentoErro(p, name, &Contadores::iMDFeErro);
    }
    return r.With(id, evento.cStat, evento.nProt);
}

}   // namespace velmora
