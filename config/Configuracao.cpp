/*
 * Finds where the program's settings and data live. The local ini beside the executable is
 * velmoraempresa4.ini when velmoraempresa4.exe is there, otherwise velmoraempresa.ini. It names
 * the server's ini, whose Database section holds the server, path and database name.
 * PastaDadosServidor falls back to a Dados folder beside the executable when there is no local
 * ini. File names are matched ignoring letter case.
 */
#include "config/Configuracao.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace velmora {

namespace {

std::string PastaExecutavel() { return platform::FolderOf(platform::ExecutablePath()); }

// Windows finds velmoraEmpresa4.exe when asked for velmoraempresa4.exe; the
// ERP's files keep whatever letter case their installer gave them, so the
// name is looked for ignoring case here too.
bool ExisteIgnorandoCaixa(const std::string& folder, const std::string& name) {
    // A folder that cannot be listed counts as not holding the file.
    try {
        return !platform::ListFiles(folder, name).empty();
    } catch (const Error&) {
        return false;
    }
}

std::string CaminhoIgnorandoCaixa(const std::string& folder, const std::string& name) {
    try {
        auto names = platform::ListFiles(folder, name);
        // The name is returned in the case it has on disk; when nothing matches, the given name is
        // used, so a missing file still gets a path.
        if (!names.empty()) return folder + "\\" + names.front();
    } catch (const Error&) {}
    return folder + "\\" + name;
}

}   // namespace

std::string ArquivoIniLocal() {
    std::string folder = PastaExecutavel();
    std::string base = ExisteIgnorandoCaixa(folder, "velmoraempresa4.exe") ? "velmoraempresa4" : "velmoraempresa";
    return CaminhoIgnorandoCaixa(folder, base + ".ini");
}

std::string Configuracao::LocalBanco() const {
    // Path and name are joined with no separator, so sPath must end in one: "srv", "D:\Dados\" and
    // "ERP.FDB" give "srv:D:\Dados\ERP.FDB". A server of only spaces counts as none.
    if (!platform::Trim(sServidor).empty()) return sServidor + ":" + sPath + sBanco;
    return sPath + sBanco;
}

Configuracao LeConfiguracao() {
    Configuracao c;
    c.locainiServidor = platform::ReadProfileString(ArquivoIniLocal(), "IniServidor", "nomearquivo", "");
    if (!platform::FileExists(c.locainiServidor))
        throw ConfiguracaoAusente("Não foi encontrado o arquivo de inicialização");
    c.sServidor = platform::ReadProfileString(c.locainiServidor, "Database", "Servidor", "");
    c.sPath = platform::ReadProfileString(c.locainiServidor, "Database", "path", "");
    c.sBanco = platform::ReadProfileString(c.locainiServidor, "Database", "name", "");
    return c;
}

std::string PastaDadosServidor() {
    std::string ini = ArquivoIniLocal();
    // With a local ini, its server ini must exist; the Dados folder is only the fallback when
    // there is no local ini.
    if (platform::FileExists(ini)) {
        std::string servidor = platform::ReadProfileString(ini, "IniServidor", "nomearquivo", "");
        if (!platform::FileExists(servidor))
            throw ConfiguracaoAusente("Não foi encontrado o arquivo de inicialização dentro da pasta velmora Empresa");
        return platform::FolderWithSeparatorOf(servidor);
    }
    std::string folder = platform::FolderWithSeparatorOf(PastaExecutavel()) + "Dados\\";
    if (!platform::FolderExists(folder)) throw ConfiguracaoAusente("Não foi encontrado a pasta Dados no servidor");
    return folder;
}

}   // namespace velmora
