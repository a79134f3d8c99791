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
std::string NomeRecibo(const std::string& lot) {
    std::string name = ZerosEsquerda(lot, 15) + "-rec.xml";
    for (char c : name)
        if (platform::IsSeparator(c) || c == ':') throw NotAnInteger(lot);
    return name;
}

// The lot number written on the record.
void GravaNumeroLote(CompanyPass& p, int32_t id, int32_t lot) {
    p.ExecutaAtualizacao(" update mov_mdfe set NO_LOTE_MDFE = " + std::to_string(lot) +
                         " where id_mdf = " + std::to_string(id));
}

// Reads and applies the receipt `nome` of the return folder to the record
// `id`: Taken when it is gone, Left while it is still being written.
Outcome AplicaRecibo(CompanyPass& p, const std::string& name, int32_t id) {
    std::string ok = p.Folder(FolderKind::RetornoOK);
    if (!platform::FolderExists(ok)) platform::CreateFolderBelow(p.Root(), ok);

    const auto leitura = p.Load(name);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);
    pugi::xml_document& document = p.Document();
    pugi::xml_node root = ElementoRaiz(document);
    std::string cStat = Texto(root, "cStat");
    pugi::xml_node infRec = Container(root, "infRec");
    std::string nRec = Texto(infRec, "nRec");
    std::string dhRecbto = Texto(infRec, "dhRecbto");
    std::string tMed = Texto(infRec, "tMed");

    p.ExecutaAtualizacao(InstrucaoRecibo(cStat, nRec, ConverteDataHora(dhRecbto), tMed, id));

    Outcome r = cStat == "103" ? TratamentoAceite(p, name, &Contadores::iConfirmacaoRecebida) : TratamentoErro(p, name);
    if (r.fate == Fate::Applied) ++p.Counters().iPedidosGerados;
    return r.With(id, cStat, nRec);
}

// Reads and applies the lot's receipt (named after the lot number) for the
// record `id`. False when the receipt is there but still being written.
bool ProcessaRecibo(CompanyPass& p, const std::string& lot, int32_t id) {
    const std::string name = NomeRecibo(lot);
    if (!p.ArquivoEhMDFe(name)) return true;   // not there yet: the later walk takes it when it comes
    // Gone meanwhile (another workstation took the lot), or still being
    // written: the lot-number file tells which on its own next turn.
    const Outcome r = AplicaRecibo(p, name, id);
    if (r.fate == Fate::Taken) return true;
    if (r.fate == Fate::Left && !r.failed) return false;   // still being written
    LogFile(p, "ProcessaRecibo", name, r);
    return true;
}

// A lot number as a receipt's name gives it: 15 digits, then "-rec.xml".
std::optional<int32_t> LoteDoRecibo(const std::string& name) {
    constexpr std::string_view kFim = "-rec.xml";
    if (name.size() != 15 + kFim.size() || std::string_view(name).substr(15) != kFim) return std::nullopt;
    if (name.find_first_not_of("0123456789") != 15) return std::nullopt;
    const long long lot = std::stoll(name.substr(0, 15));
    if (lot > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(lot);
}

}   // namespace

Outcome TrataReciboAtrasado(CompanyPass& p, const std::string& name) {
    const std::optional<int32_t> lot = LoteDoRecibo(name);
    if (!lot || !p.ArquivoEhMDFe(name)) return Fate::NotMDFe;
    // Its lot-number file was handled before the receipt came (or is not
    // yet): the lot is looked for among the company's records.
    const int32_t id = p.FindCompanyRecord(
        " select mm.id_mdf from mov_mdf mm inner join mov_mdfe md on (md.id_mdf = mm.id_mdf) where md.NO_LOTE_MDFE = " +
            std::to_string(*lot),
        "recibo " + name + ": o lote " + std::to_string(*lot));
    if (id != 0) {
        p.Services().MostraArquivo(name);
        return AplicaRecibo(p, name, id);
    }
    // No lot of the company yet: its lot-number file may come later. One
    // that waits for longer is an unknown lot.
    const auto stamp = p.StampOf(name);
    if (!stamp) return Fate::Taken;
    if (std::chrono::system_clock::now() - stamp->written < kReciboSemLote) {
        Outcome r(Fate::Left);
        r.reason = "aguarda o arquivo do número do lote " + std::to_string(*lot);
        return r;
    }
    p.Services().MostraArquivo(name);
    const auto movido = p.Move(name, FolderKind::Erro);
    if (!movido) return NotMoved(p, name);
    ++p.Counters().iConfirmacaoErro;
    ++p.Counters().iLotesErro;
    p.PerguntaVerErro(*movido);
    return Fate::Rejected;
}

Outcome TrataNumeroLote(CompanyPass& p, const std::string& name) {
    const std::string path = p.ReturnFolder() + name;
    // The key's number and numeric-code fields, by position in the name.
    const std::string final = platform::Utf8Right(path, 60);
    const std::string number = platform::Utf8Mid(final, 30, 9);
    const std::string code = platform::Utf8Mid(final, 40, 8);
    if (!p.ArquivoEhMDFe(name)) return Fate::NotMDFe;

    // The record is looked up by the number and code the name carries: the
    // name's key must be the company's, or another company's record would be
    // written.
    if (!IsCompanyKey(platform::Utf8Mid(final, 1, 48), p.Cnpj())) {
        platform::journal::Write("chave do arquivo " + name + " não é da empresa " + p.Cnpj() +
                                 ": nenhum registro é alterado");
        return TratamentoErro(p, name, &Contadores::iLotesErro);
    }

    const auto leitura = p.LoadReturnFile(name);
    if (leitura != CompanyPass::LoadResult::Loaded) return NotLoaded(leitura);
    const std::string lot = Texto(ElementoRaiz(p.Document()), "NumeroLoteGerado");
    const std::string receipt = NomeRecibo(lot);

    // Every company numbers its own MDF-e: the number and the code are
    // looked for among the records of the folder's company only.
    Outcome result;
    result.id = p.FindCompanyRecord(
        " select mm.id_mdf from mov_mdf mm inner join mov_mdfe md on (md.id_mdf = mm.id_mdf) where mm.NO_DOC_MDF = " +
            NumberAsRead(number) + " and md.NO_COD_NUMERICO_MDFE = " + NumberAsRead(code),
        "arquivo " + name + ": o número " + number + " com o código " + code);

    if (result.id != 0) {
        GravaNumeroLote(p, result.id, ToInt32(lot));
        if (!ProcessaRecibo(p, lot, result.id)) {
            result.reason = "recibo " + receipt + " ainda sendo gravado";
            return result;
        }
        if (!p.Move(name, FolderKind::RetornoOK)) return NotMoved(p, name);
        ++p.Counters().iLotesProcessados;
        result.fate = Fate::Applied;
        return result;
    }
    // The lot-number file is the claim; its receipt goes with it.
    const auto movido = p.Move(name, FolderKind::Erro);
    if (!movido) return NotMoved(p, name);
    if (p.Move(receipt, FolderKind::Erro)) LogFile(p, "ProcessaNumeroLote", receipt, Fate::Rejected);
    ++p.Counters().iConfirmacaoErro;
    p.PerguntaVerErro(*movido);
    ++p.Counters().iLotesErro;
    result.fate = Fate::Rejected;
    return result;
}

}   // namespace velmora
