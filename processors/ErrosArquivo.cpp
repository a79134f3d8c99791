// The transmitter's error files (".err"). The six processors differ only in
// whether the MDF-e test applies and the counter they raise; each counts the
// file, files it in "\Erro\" and offers to show it.
#include "processors/Processadores.h"

namespace velmora {

namespace {

Outcome TrataErro(CompanyPass& p, const std::string& nome, bool testaMDFe, int32_t Contadores::*contador) {
    if (testaMDFe && !p.ArquivoEhMDFe(nome)) return Fate::NotMDFe;
    p.Services().MostraArquivo(nome);
    const auto movido = p.Move(nome, FolderKind::Erro);
    if (!movido) return NotMoved(p, nome);
    ++(p.Counters().*contador);
    p.PerguntaVerErro(*movido);
    return Fate::Rejected;
}

}   // namespace

// A receipt error is taken whatever its first line says.
Outcome TrataErroRecibo(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, false, &Contadores::iLotesErro);
}
Outcome TrataErroSituacao(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, true, &Contadores::iConsultasMDFeErro);
}
Outcome TrataErroProcessamento(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroMDFe(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroEnvioLote(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, true, &Contadores::iConfirmacaoErro);
}
Outcome TrataErroEvento(CompanyPass& p, const std::string& nome) {
    return TrataErro(p, nome, true, &Contadores::iConsultasMDFeErro);
}

}   // namespace velmora
