#pragma once
// A Windows workstation under Wine, for running the real
// velmoraMonitorMDFe.exe (the 32-bit program of build-windows/) as a user
// does: a Wine prefix of the test's own, on an X server of its own; the
// program in "C:\Sistema Velmora\" beside the ERP's local INI file, a real
// Firebird client (third_party/firebird-4.0.6-win32/ or
// firebird-2.5.6-win32/, fbclient.dll copied once its SHA-256 is checked)
// and the ERP stand-in
// velmoraEmpresa.exe; drive X: the "server" (data folder with the server
// configuration and the connection marker, update folder, exchange tree);
// the printing stand-in at c:\unimake\uninfe\unidanfe.exe. The stand-ins and
// the probe that reads the windows are the Windows build's
// tests/wine/standin.exe and probe.exe.
//
// The monitor's message boxes are read (caption, text, buttons) and answered
// through the probe, as another Windows program on that desktop would: "Não"
// to a question, OK to a message.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "monitor/UserInterface.h"
#include "tests/e2e/Estacao.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThirdParty.h"

namespace velmora::test::wine {

// The Windows build the tests run (VELMORA_WINDOWS_BUILD_DIR, or the tree's
// build-windows/); "" when its program or its stand-ins are missing, or when
// Wine or the Firebird client for the tests is not there (the tests then skip).
std::string WindowsBuild();
// Why WindowsBuild() is empty.
std::string WhyNoWindowsBuild();

struct Control {
    int id = 0;
    std::string cls;
    bool visible = false;
    std::string text;
};
struct Window {
    std::string handle;
    std::string program;   // the file name of its process's program
    bool visible = false;
    std::string cls, title;
    std::vector<Control> controls;
    const Control* ControlById(int id) const;
};
// A message box as the user saw it, and what it was answered.
struct Box {
    std::string caption, text;
    bool question = false;   // Sim/Não (answered Não); otherwise OK
};

class WineStation {
public:
    struct Setup {
        // The server configuration's "Servidor": "<host>" or "<host>/<port>".
        std::string server{};
        // The exchange root's folder on drive X: (the database holds
        // "X:\<root>\").
        std::string root = "Troca";
        // The folder the server configuration names for the database: the
        // database's own, or a link to it under this name in the test's folder.
        std::string databaseFolderAlias{};
        // The address the update check downloads from.
        std::string updateUrl = "http://127.0.0.1:9";
        // The Firebird client beside the program, as fbclient.dll.
        WindowsClient client = WindowsClient::Firebird406;
    };
    explicit WineStation(const Setup& setup);
    ~WineStation();
    WineStation(const WineStation&) = delete;
    WineStation& operator=(const WineStation&) = delete;

    TestDatabase& Database() { return database_; }
    std::string CompanyFolder(const std::string& cnpj) const;   // native, ends in "/"
    std::string ServerFolder() const { return dir_.str() + "srv/"; }
    std::string ProgramFolder() const;   // native, ends in "/"
    static constexpr const char* kProgramFolder = "C:\\Sistema Velmora";

    // The update folder holds the updater stand-in and a copy of the program
    // with its last-write time (`current`) or a later one; without
    // `withUpdater` the updater is missing, so that start-up downloads it.
    void PrepareUpdate(bool current, bool withUpdater = true) const;
    std::string UpdaterRecord() const;   // what the updater stand-in recorded

    void StartErp();
    void EndErp();
    bool ErpRunning() const { return erp_ > 0; }

    // The transmitter stand-in (the Linux tool, through this prefix's drive
    // map) for one company and scenario.
    e2e::Saida Transmit(const std::string& cnpj, const std::string& scenario) const;

    void StartMonitor();
    bool MonitorRunning();
    std::optional<int> MonitorStatus() const { return status_; }
    std::string MonitorOutput() const;   // what Wine and the program wrote
    std::string Journal() const;         // %LOCALAPPDATA%\velmoraMonitorMDFe\monitor.log

    // Every window of the desktop, through the probe; the tray icons shown.
    std::vector<Window> Windows(int* trayIcons = nullptr) const;
    // The monitor's main window, when it is on screen.
    std::optional<Window> MainWindow() const;
    // The twelve counters as the main window shows them.
    std::optional<Contadores> Counters() const;

    // Answers every message box of the monitor on screen now.
    void AnswerBoxes();
    const std::vector<Box>& Boxes() const { return boxes_; }
    // Waits until `condition` holds, answering the monitor's boxes meanwhile.
    template <class F>
    bool WaitFor(F condition, std::chrono::seconds limit);

    // The printing stand-in's starts, each: its folder, how its window was
    // to show (the SW_ number), its parameter text.
    struct Start {
        std::string folder, show, parameters;
        bool operator<(const Start& o) const {
            return std::tie(folder, show, parameters) < std::tie(o.folder, o.show, o.parameters);
        }
        bool operator==(const Start& o) const = default;
    };
    std::vector<Start> Prints() const;

    std::vector<std::string> Environment() const;
    // A path on this prefix's drive C: ("unimake/uninfe/unidanfe.exe").
    std::string DriveCPath(const std::string& relative) const { return DriveC() + relative; }

private:
    pid_t Spawn(const std::vector<std::string>& args, const std::string& folder, const std::string& log) const;
    std::string DriveC() const { return prefix_ + "/drive_c/"; }

    Setup setup_;
    TempDir dir_;
    e2e::Tela screen_;
    TestDatabase database_;
    std::string prefix_;
    pid_t erp_ = -1;
    pid_t monitor_ = -1;
    std::optional<int> status_;
    std::vector<Box> boxes_;
};

// Waits until `condition` holds, without answering any box; false on time-out.
template <class F>
bool RetryFor(F condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        ::usleep(200 * 1000);
    }
    return condition();
}

template <class F>
bool WineStation::WaitFor(F condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        AnswerBoxes();
        if (condition()) return true;
        ::usleep(200 * 1000);
    }
    return condition();
}

}   // namespace velmora::test::wine
