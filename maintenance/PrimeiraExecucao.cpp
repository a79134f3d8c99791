#include "maintenance/PrimeiraExecucao.h"

#include <vector>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Shortcut.h"
#include "platform/Text.h"

namespace velmora {

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The program file name without its extension, as the launcher shows it:
// the last four characters go, whatever they are.
std::string Descricao(const std::string& programa) {
    size_t length = platform::Utf8Length(programa);
    return length > 4 ? platform::Utf8Left(programa, length - 4) : std::string();
}

}   // namespace

std::string MarkerFile(const UpdateState& estado) {
    return estado.programFolder + "\\Exec-" + ReplaceAll(estado.program, ".exe", ".ini");
}

std::string LeftoverFile(const UpdateState& estado) { return estado.programFolder + "\\Exec-" + estado.program; }

void VerificaPrimeiraExecucao(const UpdateState& estado) {
    const std::string marcador = MarkerFile(estado);
    const std::string sobra = LeftoverFile(estado);
    if (platform::FileExists(marcador)) {
        CriaAtalho(estado);
        platform::RemoveFile(sobra);
        // Only the ERP's main programs keep the shared update folder filled.
        if (estado.program == "velmoraEmpresa.exe" || estado.program == "velmoraEmpresa4.exe") CopiaExecutaveis(estado);
        platform::RemoveFile(marcador);
    }
    platform::RemoveFile(sobra);
}

void CriaAtalho(const UpdateState& estado) {
    const std::string descricao = Descricao(estado.program);
    // A shortcut that cannot be written is passed over: the program runs
    // all the same.
    platform::CreateDesktopShortcut("Novo " + descricao, descricao,
                                    platform::ToNative(estado.programFolder + "\\" + estado.program));
}

std::string PastaAreaTrabalho() { return platform::DesktopFolder(); }

void CopiaExecutaveis(const UpdateState& estado) {
    const std::string master = platform::ReadProfileString(MarkerFile(estado), "configuracao", "pastamestre", "");
    // Without a master folder the mask would be "\*.exe", the root of the
    // drive: nothing there is meant for the update folder.
    if (master.empty()) return;
    const std::string destination = ReplaceAll(estado.encodedUpdateFolder, "§", " ");

    std::vector<std::string> executaveis;
    try {
        executaveis = platform::ListFiles(master, "*.exe");
    } catch (const Error&) {
        return;   // an unreadable master folder simply has nothing to give
    }
    for (const auto& name : executaveis) {
        // What the update folder already holds is newer or deliberately
        // different: it is never replaced.
        if (!platform::FileExists(destination + "\\" + name))
            platform::CopyFileTo(master + "\\" + name, destination + "\\" + name, true);
    }
}

}   // namespace velmora
