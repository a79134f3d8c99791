// First-run steps in a real program folder, update folder and desktop.
#include <filesystem>
#include <gtest/gtest.h>

#include "maintenance/PrimeiraExecucao.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A program folder, an update folder with a blank in its name, a master
// folder and a home whose desktop is the default one.
class PrimeiraExecucaoTest : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so desktop lookup and
    // user-dirs.dirs resolve there. The update folder has a blank in its name so the encoded path
    // differs from the plain one.
    PrimeiraExecucaoTest() : home_("HOME", dir.str() + "home"), config_("XDG_CONFIG_HOME", dir.str() + "config") {
        fs::create_directories(dir.path() / "home/Desktop");
        fs::create_directories(dir.path() / "Sistema Velmora/Update");
        fs::create_directories(dir.path() / "Programa");
    }

    // Built by hand instead of by PreparaAtualizacao. The program folder has no blank, so its
    // encoded form equals the plain form.
    UpdateState Estado(const std::string& programa) const {
        UpdateState estado;
        estado.program = programa;
        estado.programFolder = dir.str() + "Programa";
        estado.updateFolder = dir.str() + "Sistema Velmora/Update";
        estado.encodedUpdateFolder = dir.str() + "Sistema§Velmora/Update";
        estado.encodedProgramFolder = estado.programFolder;
        return estado;
    }

    // The installer's marker naming the master folder.
    void Marker(const std::string& name, const std::string& pastaMestre) const {
        // Writes an ini in the program folder whose pastamestre key names the master folder.
        dir.Write("Programa/" + name, "[configuracao]\npastamestre=" + pastaMestre + "\n");
    }

    std::string Desktop(const std::string& name) const { return "home/Desktop/" + name; }

    // Declared before home_ and config_, so it is constructed first; their initialisers call
    // dir.str().
    test::TempDir dir;

private:
    test::ScopedEnv home_, config_;
};

// Expects the marker to produce "Novo <name>.desktop" with a quoted Exec path and mode 0755. Both
// the marker and the Exec-<name>.exe leftover are removed. Files ending in .exe in either letter
// case are copied from the master folder, and the others are not.
TEST_F(PrimeiraExecucaoTest, MarkerPresentMakesTheLauncherCleansUpAndFillsTheUpdateFolder) {
    dir.Write("Mestre/velmoraAtualizador.exe", "updater");
    dir.Write("Mestre/NOVO.EXE", "novo");
    dir.Write("Mestre/velmoraEmpresa.exe", "master copy");
    dir.Write("Mestre/leiame.txt", "not an executable");
    dir.Write("Sistema Velmora/Update/velmoraEmpresa.exe", "copy already there");
    Marker("Exec-velmoraEmpresa.ini", dir.str() + "Mestre");
    dir.Write("Programa/Exec-velmoraEmpresa.exe", "installer leftover");

    VerificaPrimeiraExecucao(Estado("velmoraEmpresa.exe"));

    ASSERT_TRUE(dir.Exists(Desktop("Novo velmoraEmpresa.desktop")));
    EXPECT_EQ(dir.Read(Desktop("Novo velmoraEmpresa.desktop")),
              "[Desktop Entry]\nType=Application\nName=velmoraEmpresa\nExec=\"" + dir.str() +
                  "Programa/velmoraEmpresa.exe\"\n");
    EXPECT_EQ(fs::status(dir.path() / Desktop("Novo velmoraEmpresa.desktop")).permissions() & fs::perms::all,
              fs::perms(0755));

    EXPECT_FALSE(dir.Exists("Programa/Exec-velmoraEmpresa.ini"));
    EXPECT_FALSE(dir.Exists("Programa/Exec-velmoraEmpresa.exe"));

    EXPECT_EQ(dir.Read("Sistema Velmora/Update/velmoraAtualizador.exe"), "updater");
    EXPECT_EQ(dir.Read("Sistema Velmora/Update/NOVO.EXE"), "novo");
    // A file already in the update folder is kept, not overwritten by the master copy.
    EXPECT_EQ(dir.Read("Sistema Velmora/Update/velmoraEmpresa.exe"), "copy already there");
    EXPECT_FALSE(dir.Exists("Sistema Velmora/Update/leiame.txt"));
}

// An ini with any other name is ignored even though it has pastamestre, so only the leftover
// executable is deleted.
TEST_F(PrimeiraExecucaoTest, WithoutMarkerOnlyTheLeftoverGoes) {
    dir.Write("Mestre/velmoraAtualizador.exe", "updater");
    dir.Write("Programa/Exec-velmoraEmpresa.exe", "installer leftover");
    dir.Write("Programa/outro.ini", "[configuracao]\npastamestre=" + dir.str() + "Mestre\n");

    VerificaPrimeiraExecucao(Estado("velmoraEmpresa.exe"));

    EXPECT_FALSE(dir.Exists("Programa/Exec-velmoraEmpresa.exe"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "home/Desktop"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "Sistema Velmora/Update"));
}

// The marker name is Exec-<program without .exe>.ini. The capitalised VelmoraEmpresa does not copy
// while velmoraEmpresa does, so whatever decides copying is case-sensitive. The launcher name
// drops ".EXE" too.
TEST_F(PrimeiraExecucaoTest, ProgramNameLetterCase) {
    struct Case {
        const char* programa;
        const char* marcador;   // the name the installer gives the marker
        const char* atalho;
        bool copia;
    };
    const Case cases[] = {
        {"velmoraEmpresa.exe", "Exec-velmoraEmpresa.ini", "Novo velmoraEmpresa.desktop", true},
        {"velmoraEmpresa4.exe", "Exec-velmoraEmpresa4.ini", "Novo velmoraEmpresa4.desktop", true},
        {"VelmoraEmpresa.exe", "Exec-VelmoraEmpresa.ini", "Novo VelmoraEmpresa.desktop", false},
        {"velmoraMonitorMDFe.exe", "Exec-velmoraMonitorMDFe.ini", "Novo velmoraMonitorMDFe.desktop", false},
        // ".EXE" is not replaced: marker and leftover are one file, deleted
        // as the leftover, and nothing is left for the last deletion.
        {"velmoraEmpresa.EXE", "Exec-velmoraEmpresa.EXE", "Novo velmoraEmpresa.desktop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programa);
        // Each case starts from an empty desktop and update folder so that earlier cases' output
        // does not count.
        fs::remove_all(dir.path() / "home/Desktop");
        fs::create_directories(dir.path() / "home/Desktop");
        fs::remove_all(dir.path() / "Sistema Velmora/Update");
        fs::create_directories(dir.path() / "Sistema Velmora/Update");
        dir.Write("Mestre/velmoraAtualizador.exe", "updater");
        Marker(c.marcador, dir.str() + "Mestre");

        VerificaPrimeiraExecucao(Estado(c.programa));

        EXPECT_TRUE(dir.Exists(Desktop(c.atalho)));
        EXPECT_FALSE(dir.Exists(std::string("Programa/") + c.marcador));
        EXPECT_EQ(dir.Exists("Sistema Velmora/Update/velmoraAtualizador.exe"), c.copia);
    }
}

TEST_F(PrimeiraExecucaoTest, LauncherIsReplacedAndNotMadeAgainOnTheNextStart) {
    // A longer existing launcher must be fully replaced, with no trailing text left from the old
    // one.
    dir.Write(Desktop("Novo velmoraMonitorMDFe.desktop"), "an older launcher, longer than the new one ..........");
    // An empty master folder still leads to a launcher being made.
    Marker("Exec-velmoraMonitorMDFe.ini", "");

    VerificaPrimeiraExecucao(Estado("velmoraMonitorMDFe.exe"));
    EXPECT_EQ(dir.Read(Desktop("Novo velmoraMonitorMDFe.desktop")).rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(dir.Read(Desktop("Novo velmoraMonitorMDFe.desktop")).find("older"), std::string::npos);

    fs::remove(dir.path() / Desktop("Novo velmoraMonitorMDFe.desktop"));
    // The first run deleted the marker, so this run makes no launcher.
    VerificaPrimeiraExecucao(Estado("velmoraMonitorMDFe.exe"));
    EXPECT_FALSE(dir.Exists(Desktop("Novo velmoraMonitorMDFe.desktop")));
}

// CopiaExecutaveis, called on its own, must neither throw nor copy anything when pastamestre is
// empty or names a folder that does not exist.
TEST_F(PrimeiraExecucaoTest, NoUsableMasterFolderCopiesNothing) {
    const char* masters[] = {"", "missing folder"};
    for (const char* master : masters) {
        SCOPED_TRACE(master);
        Marker("Exec-velmoraEmpresa.ini", *master ? dir.str() + master : "");
        EXPECT_NO_THROW(CopiaExecutaveis(Estado("velmoraEmpresa.exe")));
        EXPECT_TRUE(fs::is_empty(dir.path() / "Sistema Velmora/Update"));
    }
}

// The desktop folder comes from user-dirs.dirs through xdg-user-dir with $HOME expanded and a
// trailing slash. Otherwise it falls back to $HOME/Desktop/.
TEST_F(PrimeiraExecucaoTest, DesktopFolderFromXdgUserDirsElseHomeDesktop) {
    dir.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n");
    EXPECT_EQ(PastaAreaTrabalho(), dir.str() + "home/Área de Trabalho/");
    {
        // Without xdg-user-dir on the path the localised name is unknown.
        test::ScopedEnv noPath("PATH", "/nonexistent");
        EXPECT_EQ(PastaAreaTrabalho(), dir.str() + "home/Desktop/");
    }
    // Without the file, the default folder is used even when xdg-user-dir is available.
    fs::remove(dir.path() / "config/user-dirs.dirs");
    EXPECT_EQ(PastaAreaTrabalho(), dir.str() + "home/Desktop/");
}

}   // namespace
}   // namespace velmora
