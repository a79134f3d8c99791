// The transmitter's error files (".err"). The six processors differ only in
// whether the MDF-e test applies and the counter they raise; each counts the
// file, files it in "\Erro\" and offers to show it.
#include "processors/Processadores.h"

namespace velmora {

namespace {

Outcome TrataErro(CompanyPass& p, const std::string& name, bool checkMdfe, int32_t Contadores::*counter) {
    if (checkMdfe && !p.ArquivoEhMDFe(name)) return Fate::NotMDFe;
    p.Services().MostraArquivo(name);
    const auto movido = p.Move(name, FolderKind::Erro);
    if (!movido) return NotMoved(p, name);
    ++(p.Counters().*counter);
    p.PerguntaVerErro(*movido);
    return Fate::Rejected;
}

}   // namespace

// A receipt error is taken whatever its first line says.
Outcome TrataErroRecibo(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, false, &Contadores::iLotesErro);
}
Outcome TrataErroSituacao(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, true, &Contadores::iConsultasMDFeErro);
}
Outcome TrataErroProcessamento(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroMDFe(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroEnvioLote(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroEvento(CompanyPass& p, const std::string& name) {
    return TrataErro(p, name, true, &Contadores::iConsultasMDFeErro);
}

}   // namespace velmora
