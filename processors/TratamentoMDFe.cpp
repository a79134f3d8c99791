// What the processing-result, event and status-query processors (and the
// lot's receipt) share: the protocol statement of an authorisation, and the
// two ways a result file leaves the return folder once its record was looked
// up, rejected into "\Erro\" or applied into "\Retorno\OK\".
#include "processors/Processadores.h"
#include "processors/ValoresSql.h"
#include "db/Sql.h"

namespace velmora {

std::string InstrucaoProtocolo(const std::string& cStatLote, const std::string& nProt, const std::string& dhRecbto,
                               const std::string& cStat, int32_t id) {
    return " update mov_mdfe set cd_st_lote_mdfe = " + NumberOrNull(cStatLote) + "," +
           " NO_PROTOCOLO_MDFE = " + NumberOrNull(nProt) + "," + " DH_PROCESSA_MDFE = " + "'" +
           db::DobraAspas(dhRecbto) + "'" + "," + " CD_ST_MDFE = " + NumberOrNull(cStat) +
           " where id_mdf = " + std::to_string(id);
}

Outcome TratamentoErro(CompanyPass& p, const std::string& name, int32_t Contadores::*other) {
    const auto moved = p.Move(name, FolderKind::Erro);
    if (!moved) return NotMoved(p, name);
    ++p.Counters().iConfirmacaoErro;
    if (other) ++(p.Counters().*other);
    p.PerguntaVerErro(*moved);
    return Fate::Rejected;
}

Outcome TratamentoAceite(CompanyPass& p, const std::string& name, int32_t Contadores::*counter) {
    if (!p.Move(name, FolderKind::RetornoOK)) return NotMoved(p, name);
    ++(p.Counters().*counter);
    return Fate::Applied;
}

}   // namespace velmora
