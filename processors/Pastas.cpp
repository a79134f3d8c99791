#include "processors/Pastas.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace velmora {

namespace {

// Maps a folder kind to the suffix placed after root and CNPJ; each suffix starts and ends with a
// backslash, so every built path ends in a separator.
struct FolderSuffix {
    FolderKind kind;
    const char* suffix;
};

// The order is the creation order: parents first.
constexpr FolderSuffix kFolders[] = {
    {FolderKind::Envio, "\\Envio\\"},
    {FolderKind::EnvioEmLote, "\\EnvioEmLote\\"},
    {FolderKind::Retorno, "\\Retorno\\"},
    {FolderKind::Enviado, "\\Enviado\\"},
    {FolderKind::Erro, "\\Erro\\"},
    {FolderKind::Validar, "\\Validar\\"},
    {FolderKind::Validado, "\\Validar\\Validado\\"},
    {FolderKind::Autorizados, "\\Enviado\\Autorizados\\"},
    {FolderKind::Denegados, "\\Enviado\\Denegados\\"},
    {FolderKind::EmProcessamento, "\\Enviado\\EmProcessamento\\"},
    {FolderKind::RetornoOK, "\\Retorno\\OK\\"},
};

}   // namespace

std::string LeCaminhoRaizMDFe(db::Connection& connection) {
    db::Query qryPastaMDFe(connection, "qryPastaMDFe");
    qryPastaMDFe.Close();
    qryPastaMDFe.SetSQL(" select NM_CAMINHO_RAIZ_MDFE from tab_parametro");
    qryPastaMDFe.Open();
    std::string root = qryPastaMDFe.FieldByName("NM_CAMINHO_RAIZ_MDFE").AsString();
    for (const char c : root) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned char lets bytes above 0x7F, such as UTF-8 letters, pass. Without it
        // they could read as negative and be refused as control bytes; only 0x00 to 0x1F and DEL
        // are refused.
        if (c == '"' || byte < 0x20 || byte == 0x7f)
            throw Error("A pasta raiz de troca " + platform::EscapeControls(platform::Excerpt(root)) +
                        " (tab_parametro.NM_CAMINHO_RAIZ_MDFE) tem aspas ou caracteres de controle; nenhuma empresa é "
                        "processada");
    }
    // A native root may end in "/": that is a separator here too.
    if (root.empty() || !platform::IsSeparator(root.back())) root += "\\";
    // An empty column yields "\\" rather than an error.
    return root;
}

std::vector<Company> LeEmpresas(db::Connection& connection) {
    db::Query qryEmpresa(connection, "qryEmpresa");
    qryEmpresa.Close();
    qryEmpresa.SetSQL(kCompaniesStatement);
    qryEmpresa.Open();
    std::vector<Company> companies;
    for (; !qryEmpresa.Eof(); qryEmpresa.Next()) {
        const std::string cnpj = qryEmpresa.FieldByName("no_cnpj_cpf").AsString();
        const int32_t id = qryEmpresa.FieldByName("id_pessoa").AsInteger();
        // This is a linear search per row. A match adds the id to the first company seen with that
        // CNPJ, whose stored spelling stays the folder name: rows 3 "12ab" and 7 "12AB" give one
        // company {3, 7} named "12ab".
        auto same = std::find_if(companies.begin(), companies.end(), [&](const Company& c) {
            return platform::UpperAscii(c.cnpj) == platform::UpperAscii(cnpj);
        });
        if (same == companies.end()) {
            companies.push_back(Company{{id}, cnpj});
            continue;
        }
        same->ids.push_back(id);
        platform::journal::WriteOnce("empresas emitentes com o mesmo CNPJ " + same->cnpj + " (id_pessoa " +
                                     IdList(*same) + "): uma só pasta, com os MDF-e de todas");
    }
    return companies;
}

std::string IdList(const Company& company) {
    std::string list;
    // The separator goes only before ids after the first: {3, 7} gives "3, 7", and no ids give "".
    for (int32_t id : company.ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    return list;
}

bool IsFolderCnpj(const std::string& cnpj) {
    return !cnpj.empty() && std::all_of(cnpj.begin(), cnpj.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::string MontaCaminho(FolderKind kind, const std::string& root, const std::string& cnpj) {
    for (const auto& folder : kFolders)
        if (folder.kind == kind) return root + cnpj + folder.suffix;
    throw Error("Tipo de pasta desconhecido: " + std::to_string(static_cast<int>(kind)));
}

void CriaPastas(const std::string& root, const std::string& cnpj) {
    std::string company = root + cnpj;
    // Checked before anything is made: a linked company folder would get its
    // eleven folders wherever the link points.
    if (platform::HasLinkBelow(root, company))
        throw LinkedFolder("A pasta " + company + " passa por um link simbólico; a empresa " + cnpj +
                           " não é processada");
    // The company folder is made on its own first, since every kFolders entry lies below it.
    if (!platform::FolderExists(company)) platform::CreateFolderBelow(root, company);
    for (const auto& folder : kFolders) {
        std::string path = MontaCaminho(folder.kind, root, cnpj);
        if (!platform::FolderExists(path)) platform::CreateFolderBelow(root, path);
    }
}

}   // namespace velmora
