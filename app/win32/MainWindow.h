#pragma once
// The main window frmPrincipal on Windows, drawn with the system's own
// controls: the counters, the file-name line, the state line, the three
// buttons, the tray icon with its menu and the timer, beside the hidden
// application window that another start of the monitor looks for. It is the
// engine's UserInterface; what its buttons, menu and timer do is handed in
// by the Program that owns the engine (Connect).
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/common/ProgramWindow.h"
#include "app/common/Texts.h"
#include "app/win32/Drawing.h"
#include "app/win32/NoticeWindow.h"
#include <commctrl.h>
#include <shellapi.h>

namespace velmora::app {

class MainWindow : public ProgramWindow {
public:
    // The tray icon's callback message: the first user message plus one.
    static constexpr UINT kTrayMessage = WM_USER + 1;

    // The controls' ids (GetDlgItem on Handle()).
    enum ControlId : int {
        kPageControl = 100,
        kVersion,                     // lblVersao
        kSuccessGroup,                // GroupBox1
        kProblemGroup,                // GroupBox2
        kFileCaption,                 // Label10
        kFileName,                    // lblNomeArquivo
        kStatus,                      // lblSituacao
        kRestartButton,               // BitBtn3
        kResetButton,                 // BitBtn2
        kMinimizeButton,              // BitBtn1
        kPendingList,                 // the "Pendências" page's list
        kFirstCounterCaption = 200,   // the twelve captions, top to bottom, left group first
        kFirstCounterValue = 220,     // and their value labels in the same order
    };
    // The tray menu's items (apart from IDOK and IDCANCEL, which keys send).
    enum MenuId : UINT { kMenuOpen = 1001, kMenuExit = 1002 };

    // The window and its tray icon, at once.
    explicit MainWindow(WindowHandlers handlers = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // ---- ProgramWindow ----
    void Connect(WindowHandlers handlers) override { handlers_ = std::move(handlers); }
    // Nothing left to do: the tray icon came with the window.
    void Prepare() override {}
    // Shows the main window and the application window (the taskbar button).
    void Show() override;
    // The message loop, until the program ends; the code it ended with. An
    // exception that escaped a handler ends the loop and leaves from here.
    int Run() override;
    bool Ended() const override { return ended_; }

    HWND Handle() const { return window_; }
    HWND ApplicationHandle() const { return application_; }
    HWND Control(int id) const { return window_ ? ::GetDlgItem(window_, id) : nullptr; }
    HMENU PopupMenu() const { return menu_.Get(); }
    // The tray icon's record as last handed to the shell, and whether the
    // shell took it.
    const NOTIFYICONDATAW& TrayIconData() const { return tray_; }
    bool TrayIconShown() const { return trayShown_; }
    // The notice windows this window shows (MostraMensagem).
    Notices& notices() { return notices_; }
    // Another interval than kTimerInterval, for tests; a running timer
    // starts over.
    void SetTimerInterval(UINT milliseconds);

    // "&Abrir Monitor MDF-e" and the tray icon's double click.
    void pmnuiOpenClick();
    // "Minimizar": asks the window to close, which puts it away.
    void BitBtn1Click();

    // ---- UserInterface ----
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override;
    bool AskYesNo(const std::string& text) override;
    void Pump() override;
    void Wait(std::chrono::milliseconds duration) override;
    void SetTimerEnabled(bool on) override;
    bool TimerEnabled() const override { return timerOn_; }
    void MostraArquivo(const std::string& name) override;
    void ShowCounters(const Contadores& counters) override;
    void ShowVersion(const std::string& text) override;
    void ShowStatus(const std::string& line) override;
    void ShowPending(const std::vector<PendingLine>& lines, int alarms) override;
    void AnnounceAlarm(const std::string& text) override;
    void MostraMensagem(const std::string& text, bool confirm, bool autoClose) override;
    void CloseBoxes() override;
    void ShowFileText(const std::string& title, const std::string& text) override;
    void CloseAndQuit() override;

protected:
    // Whether there is a notification area to put the window into. Without
    // one a hidden window could not be brought back, so it is minimised.
    virtual bool TrayAvailable() const { return trayShown_; }

private:
    static LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void AddTrayIcon();
    // The tray icon's image and tip as the alarms and the state line ask.
    void UpdateTray();
    void FillPendingList(const std::vector<PendingLine>& lines);
    // Shows the controls of page `index` of the page control, hides the others'.
    void ShowPage(int index);
    void PopUpMenu();
    // Runs an engine handler; what escapes it waits for Run, since it must
    // not unwind through the system's code that called the window.
    void Invoke(const std::function<void()>& handler);
    void SetText(int id, const std::string& text, bool paintNow);

    WindowHandlers handlers_;
    UniqueIcon bigIcon_, smallIcon_, alarmIcon_;
    UniqueIcon alarmMark_, noticeMark_;   // beside each item of "Pendências"
    // The buttons' images, as they are and greyed: Reiniciar, Zerar Valores,
    // Minimizar.
    std::array<UniqueIcon, 3> buttonIcons_, greyedButtonIcons_;
    UniqueFont font_, boldFont_, rowFont_;
    UniqueMenu menu_;
    HWND application_ = nullptr;
    HWND window_ = nullptr;
    NOTIFYICONDATAW tray_{};
    bool trayShown_ = false;
    UINT taskbarCreated_ = 0;
    UINT timerInterval_ = static_cast<UINT>(kTimerInterval.count());
    bool timerOn_ = false;
    bool ended_ = false;
    std::wstring status_;
    std::string statusLine_;          // the state line, for the tray tip
    int alarms_ = 0;                  // alarms the "Pendências" page holds
    std::vector<HWND> controlPage_;   // the controls of "Controle", shown while it is the page
    std::exception_ptr escaped_;
    Notices notices_;
};

}   // namespace velmora::app
