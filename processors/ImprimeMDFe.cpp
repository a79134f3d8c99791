// Printing an authorised MDF-e through the transmitter maker's printing tool.
#include <cstdio>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/Processes.h"
#include "processors/Processadores.h"

namespace velmora {

namespace {
constexpr const char* kImpressor = "c:\\unimake\\uninfe\\unidanfe.exe";
constexpr const char* kPastaImpressor = "c:\\unimake\\unidanfe";

std::string AnoMes(const platform::LocalDateTime& hoje) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d%02d", hoje.year, hoje.month);
    return texto;
}

// The year and month of emission the access key carries (its positions 3 to
// 6, "AAMM"), as the folder name "20AAMM"; "" when the key has none.
std::string AnoMesDaChave(const std::string& chave) {
    std::string_view digitos = chave;
    if (digitos.size() == 48) digitos.remove_prefix(4);   // "MDFe" and the 44
    if (digitos.size() != 44) return "";
    const std::string_view aamm = digitos.substr(2, 4);
    for (char c : aamm)
        if (c < '0' || c > '9') return "";
    return "20" + std::string(aamm);
}
}   // namespace

void ImprimeMDFe(CompanyPass& p, int32_t id) {
    db::Query& qryPesquisa = p.SearchQuery();
    qryPesquisa.Close();
    qryPesquisa.SetSQL(
        " select mm.id_mdf, emp.no_cnpj_cpf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on "
        "(mm.id_mdf = md.id_mdf) inner join cad_pessoa emp on (emp.id_pessoa = mm.id_empresa) where mm.id_mdf = " +
        std::to_string(id));
    qryPesquisa.Open();
    std::string chave = qryPesquisa.FieldByName("cd_chave_acesso_mdfe").AsString();
    std::string cnpj = qryPesquisa.FieldByName("no_cnpj_cpf").AsString();

    const std::string arquivo =
        p.Folder(FolderKind::Autorizados) + AnoMes(platform::Now()) + "\\" + chave + "-procMDFe.xml";
    std::string encontrado = arquivo;
    // An MDF-e emitted at the end of one month and authorised (or drained
    // from a backlog) in the next is filed under its month of emission.
    if (!platform::PlainFileExists(encontrado)) {
        const std::string anoMes = AnoMesDaChave(chave);
        if (!anoMes.empty()) encontrado = p.Folder(FolderKind::Autorizados) + anoMes + "\\" + chave + "-procMDFe.xml";
    }
    if (!platform::PlainFileExists(encontrado)) {
        p.Services().ShowMessage("Atenção",
                                 "O arquivo de NFe \"" + arquivo + " não foi encontrado.\r\nNão pode imprimir o MDFe.",
                                 Icon::Warning);
        throw SilentAbort();
    }
    std::string parametros = " ARQUIVO=\"" + encontrado + "\"" + " COPIAS=" + std::to_string(1) + " SAIDAERROS=A" +
                             " CONFIGURACAO=\"" + cnpj + "\"";
    // The tool prints and ends: nothing of it is for the user to see.
    platform::StartProgram(kImpressor, parametros, kPastaImpressor, platform::ProgramWindow::Hidden);
}

}   // namespace velmora
