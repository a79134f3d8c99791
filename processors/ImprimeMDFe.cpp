// Printing an authorised MDF-e through the transmitter maker's printing tool.
#include <cstdio>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "platform/Processes.h"
#include "processors/Numeros.h"
#include "processors/Processadores.h"

namespace velmora {

namespace {
constexpr const char* kImpressor = "c:\\unimake\\uninfe\\unidanfe.exe";
constexpr const char* kPastaImpressor = "c:\\unimake\\unidanfe";

std::string AnoMes(const platform::LocalDateTime& today) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", today.year, today.month);
    return text;
}

// The 44 digits of a stored key ("MDFe" and the 44); "" when it has not that form.
std::string_view KeyDigits(std::string_view key) {
    if (key.size() == 48) key.remove_prefix(4);
    if (key.size() != 44) return {};
    for (char c : key)
        if (c < '0' || c > '9') return {};
    return key;
}

// The year and month of emission the access key carries (its positions 3 to
// 6, "AAMM"), as the folder name "20AAMM"; "" when the key has none.
std::string AnoMesDaChave(const std::string& key) {
    const std::string_view digitos = KeyDigits(key);
    return digitos.empty() ? "" : "20" + std::string(digitos.substr(2, 4));
}

// The authorised document, a plain file reached from the root without a
// link on the way: the tree is a share, and a month folder swapped for a link
// would hand the tool a document from anywhere.
bool DocumentoNoLugar(const std::string& root, const std::string& path) {
    return platform::PlainFileExists(path) && !platform::HasLinkBelow(root, path);
}
}   // namespace

bool PrintingToolPresent() { return platform::FileExists(kImpressor); }

Impressao ImprimeAutorizado(db::Query& qryPesquisa, int32_t id, const std::string& root,
                            const std::string& companyFolder) {
    qryPesquisa.Close();
    qryPesquisa.SetSQL(
        " select mm.id_mdf, emp.no_cnpj_cpf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on "
        "(mm.id_mdf = md.id_mdf) inner join cad_pessoa emp on (emp.id_pessoa = mm.id_empresa) where mm.id_mdf = " +
        std::to_string(id));
    qryPesquisa.Open();
    const std::string key = qryPesquisa.FieldByName("cd_chave_acesso_mdfe").AsString();
    const std::string cnpj = qryPesquisa.FieldByName("no_cnpj_cpf").AsString();

    Impressao r;
    r.numero = NumeroDaChave(key);
    if (r.numero.empty()) r.numero = "(id_mdf " + std::to_string(id) + ")";
    const std::string autorizados = MontaCaminho(FolderKind::Autorizados, root, companyFolder);
    r.documento = autorizados + AnoMes(platform::Now()) + "\\" + key + "-procMDFe.xml";
    std::string encontrado = r.documento;
    // An MDF-e emitted at the end of one month and authorised (or drained
    // from a backlog) in the next is filed under its month of emission.
    if (!DocumentoNoLugar(root, encontrado)) {
        const std::string anoMes = AnoMesDaChave(key);
        if (!anoMes.empty()) encontrado = autorizados + anoMes + "\\" + key + "-procMDFe.xml";
    }
    if (!DocumentoNoLugar(root, encontrado)) {
        r.resultado = Impressao::Resultado::SemDocumento;
        r.motivo = "o documento autorizado " + r.documento + " não foi encontrado";
        return r;
    }
    r.documento = encontrado;
    // The tool missing, or one that cannot start, is said: the document must
    // travel with the cargo, and nobody would know it did not come out.
    if (!PrintingToolPresent()) {
        r.resultado = Impressao::Resultado::FalhaNoImpressor;
        r.motivo = std::string("o programa de impressão ") + kImpressor + " não existe nesta estação";
        return r;
    }
    std::string parameters = " ARQUIVO=\"" + encontrado + "\"" + " COPIAS=" + std::to_string(1) + " SAIDAERROS=A" +
                             " CONFIGURACAO=\"" + cnpj + "\"";
    // The tool prints and ends: nothing of it is for the user to see.
    if (platform::StartProgram(kImpressor, parameters, kPastaImpressor, platform::ProgramWindow::Hidden) < 0) {
        r.resultado = Impressao::Resultado::FalhaNoImpressor;
        r.motivo = std::string("o programa de impressão ") + kImpressor + " não pôde ser iniciado";
        return r;
    }
    r.resultado = Impressao::Resultado::Iniciada;
    return r;
}

void ImprimeMDFe(CompanyPass& p, int32_t id) {
    const Impressao r = ImprimeAutorizado(p.SearchQuery(), id, p.Root(), p.Cnpj());
    switch (r.resultado) {
    case Impressao::Resultado::Iniciada: return;
    case Impressao::Resultado::SemDocumento:
        p.Services().ShowMessage(
            "Atenção", "O arquivo de NFe \"" + r.documento + " não foi encontrado.\r\nNão pode imprimir o MDFe.",
            Icon::Warning);
        throw SilentAbort();
    case Impressao::Resultado::FalhaNoImpressor:
        platform::journal::Write("MDF-e " + r.numero + " (id_mdf " + std::to_string(id) + ", empresa " + p.Cnpj() +
                                 ") autorizado e não impresso: " + r.motivo);
        p.Memory().unprinted.Add(UnprintedMdfe{id, p.Cnpj(), r.numero, std::chrono::system_clock::now(), r.motivo});
        return;
    }
}

}   // namespace velmora
