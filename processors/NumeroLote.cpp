// Lot-number files ("MDFe" + key + "-num-lot.xml") and the lot's receipt.
#include <climits>
#include <optional>
#include <string_view>

#include "db/Sql.h"
#include "platform/Journal.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "processors/LeituraXml.h"
#include "processors/Numeros.h"
#include "processors/Processadores.h"
#include "processors/ValoresSql.h"
#include "processors/Walk.h"

namespace velmora {

std::string InstrucaoRecibo(const std::string& cStat, const std::string& nRec, const std::string& dhRecbto,
                            const std::string& tMed, int32_t id) {
    return " update mov_mdfe set cd_st_recebto_mdfe = " + NumberAsRead(cStat) + "," +
           " no_recibo_mdfe = " + NumberOrNull(nRec) + "," + " dh_recebto_mdfe = " + "'" + db::DobraAspas(dhRecbto) +
           "'" + "," + " qt_media_resposta_mdfe = " + NumberOrNull(tMed) + " where id_mdf = " + std::to_string(id);
}

namespace {

// The receipt is read from the return folder by name; a lot number that
// would carry a separator into that name is no lot number at all, and fails
// the conversion here already (before the record is looked up).
std::string NomeRecibo(const std::string& lote) {
    std::string nome = ZerosEsquerda(lote, 15) + "-rec.xml";
    for (char c : nome)
        if (platform::IsSeparator(c) || c == ':') throw NotAnInteger(lote);
    return nome;
}

// The lot number written on the record.
void GravaNumeroLote(CompanyPass& p, int32_t id, int32_t lote) {
    p.ExecutaAtualizacao(" update mov_mdfe set NO_LOTE_MDFE = " + std::to_string(lote) +
                         " where id_mdf = " + std::to_string(id));
}

// Reads and applies the receipt `nome` of the return folder to the record
// `id`: Taken when it is gone, Left while it is still being written.
Outcome AplicaRecibo(CompanyPass& p, const std::string& nome, int32_t id) {
    std::string ok = p.Folder(FolderKind::RetornoOK);
    if (!platform::FolderExists(ok)) platform::CreateFolderBelow(p.Root(), ok);

    const auto leitura = p.Load(nome);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);
    pugi::xml_document& documento = p.Document();
    pugi::xml_node raiz = ElementoRaiz(documento);
    std::string cStat = Texto(raiz, "cStat");
    pugi::xml_node infRec = Container(raiz, "infRec");
    std::string nRec = Texto(infRec, "nRec");
    std::string dhRecbto = Texto(infRec, "dhRecbto");
    std::string tMed = Texto(infRec, "tMed");

    p.ExecutaAtualizacao(InstrucaoRecibo(cStat, nRec, ConverteDataHora(dhRecbto), tMed, id));

    Outcome r = cStat == "103" ? TratamentoAceite(p, nome, &Contadores::iConfirmacaoRecebida) : TratamentoErro(p, nome);
    if (r.fate == Fate::Applied) ++p.Counters().iPedidosGerados;
    return r.With(id, cStat, nRec);
}

// Reads and applies the lot's receipt (named after the lot number) for the
// record `id`. False when the receipt is there but still being written.
bool ProcessaRecibo(CompanyPass& p, const std::string& lote, int32_t id) {
    const std::string nome = NomeRecibo(lote);
    if (!p.ArquivoEhMDFe(nome)) return true;   // not there yet: the later walk takes it when it comes
    // Gone meanwhile (another workstation took the lot), or still being
    // written: the lot-number file tells which on its own next turn.
    const Outcome r = AplicaRecibo(p, nome, id);
    if (r.fate == Fate::Taken) return true;
    if (r.fate == Fate::Left && !r.failed) return false;   // still being written
    LogFile(p, "ProcessaRecibo", nome, r);
    return true;
}

// A lot number as a receipt's name gives it: 15 digits, then "-rec.xml".
std::optional<int32_t> LoteDoRecibo(const std::string& nome) {
    constexpr std::string_view kFim = "-rec.xml";
    if (nome.size() != 15 + kFim.size() || std::string_view(nome).substr(15) != kFim) return std::nullopt;
    if (nome.find_first_not_of("0123456789") != 15) return std::nullopt;
    const long long lote = std::stoll(nome.substr(0, 15));
    if (lote > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(lote);
}

}   // namespace

Outcome TrataReciboAtrasado(CompanyPass& p, const std::string& nome) {
    const std::optional<int32_t> lote = LoteDoRecibo(nome);
    if (!lote || !p.ArquivoEhMDFe(nome)) return Fate::NotMDFe;
    // Its lot-number file was handled before the receipt came (or is not
    // yet): the lot is looked for among the company's records.
    const int32_t id = p.FindCompanyRecord(
        " select mm.id_mdf from mov_mdf mm inner join mov_mdfe md on (md.id_mdf = mm.id_mdf) where md.NO_LOTE_MDFE = " +
            std::to_string(*lote),
        "recibo " + nome + ": o lote " + std::to_string(*lote));
    if (id != 0) {
        p.Services().MostraArquivo(nome);
        return AplicaRecibo(p, nome, id);
    }
    // No lot of the company yet: its lot-number file may come later. One
    // that waits for longer is an unknown lot.
    const auto stamp = p.StampOf(nome);
    if (!stamp) return Fate::Taken;
    if (std::chrono::system_clock::now() - stamp->written < kReciboSemLote) {
        Outcome r(Fate::Left);
        r.reason = "aguarda o arquivo do número do lote " + std::to_string(*lote);
        return r;
    }
    p.Services().MostraArquivo(nome);
    const auto movido = p.Move(nome, FolderKind::Erro);
    if (!movido) return NotMoved(p, nome);
    ++p.Counters().iConfirmacaoErro;
    ++p.Counters().iLotesErro;
    p.PerguntaVerErro(*movido);
    return Fate::Rejected;
}

Outcome TrataNumeroLote(CompanyPass& p, const std::string& nome) {
    const std::string caminho = p.ReturnFolder() + nome;
    // The key's number and numeric-code fields, by position in the name.
    const std::string final = platform::Utf8Right(caminho, 60);
    const std::string numero = platform::Utf8Mid(final, 30, 9);
    const std::string codigo = platform::Utf8Mid(final, 40, 8);
    if (!p.ArquivoEhMDFe(nome)) return Fate::NotMDFe;

    // The record is looked up by the number and code the name carries: the
    // name's key must be the company's, or another company's record would be
    // written.
    if (!IsCompanyKey(platform::Utf8Mid(final, 1, 48), p.Cnpj())) {
        platform::journal::Write("chave do arquivo " + nome + " não é da empresa " + p.Cnpj() +
                                 ": nenhum registro é alterado");
        return TratamentoErro(p, nome, &Contadores::iLotesErro);
    }

    const auto leitura = p.LoadReturnFile(nome);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);
    const std::string lote = Texto(ElementoRaiz(p.Document()), "NumeroLoteGerado");
    const std::string recibo = NomeRecibo(lote);

    // Every company numbers its own MDF-e: the number and the code are
    // looked for among the records of the folder's company only.
    Outcome resultado;
    resultado.id = p.FindCompanyRecord(
        " select mm.id_mdf from mov_mdf mm inner join mov_mdfe md on (md.id_mdf = mm.id_mdf) where mm.NO_DOC_MDF = " +
            NumberAsRead(numero) + " and md.NO_COD_NUMERICO_MDFE = " + NumberAsRead(codigo),
        "arquivo " + nome + ": o número " + numero + " com o código " + codigo);

    if (resultado.id != 0) {
        GravaNumeroLote(p, resultado.id, ToInt32(lote));
        if (!ProcessaRecibo(p, lote, resultado.id)) {
            resultado.reason = "recibo " + recibo + " ainda sendo gravado";
            return resultado;
        }
        if (!p.Move(nome, FolderKind::RetornoOK)) return NotMoved(p, nome);
        ++p.Counters().iLotesProcessados;
        resultado.fate = Fate::Applied;
        return resultado;
    }
    // The lot-number file is the claim; its receipt goes with it.
    const auto movido = p.Move(nome, FolderKind::Erro);
    if (!movido) return NotMoved(p, nome);
    if (p.Move(recibo, FolderKind::Erro)) LogFile(p, "ProcessaNumeroLote", recibo, Fate::Rejected);
    ++p.Counters().iConfirmacaoErro;
    p.PerguntaVerErro(*movido);
    ++p.Counters().iLotesErro;
    resultado.fate = Fate::Rejected;
    return resultado;
}

}   // namespace velmora
