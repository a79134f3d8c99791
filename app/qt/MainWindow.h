#pragma once
// The main window frmPrincipal on Qt: the counters, the file-name line, the
// state line, the three buttons, the tray icon with its menu and the timer.
// It is the engine's UserInterface; what its buttons, menu and timer do is
// handed in by the Program that owns the engine (Connect).
#include <array>
#include <vector>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include "app/common/ProgramWindow.h"
#include "app/qt/FileViewer.h"
#include "app/qt/NoticeWindow.h"

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace velmora::app {

class MainWindow : public QWidget, public ProgramWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The tray icon with its menu, shown at once.
    void CreateTrayIcon();
    // The notice windows this window shows (MostraMensagem).
    Notices& notices() { return notices_; }

    // ---- ProgramWindow ----
    void Connect(WindowHandlers handlers) override { handlers_ = std::move(handlers); }
    // The application's name, then the tray icon.
    void Prepare() override;
    void Show() override { show(); }
    // The application's loop; the window has deleted itself when it returns
    // after the end of the program.
    int Run() override;
    bool Ended() const override { return ended_; }

    // "&Abrir Monitor MDF-e" and the tray icon's double click.
    void pmnuiOpenClick();
    // "Minimizar": asks the window to close, which puts it away (FormClose).
    void BitBtn1Click();

    // ---- UserInterface ----
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override;
    bool AskYesNo(const std::string& text) override;
    void Pump() override;
    void Wait(std::chrono::milliseconds duration) override;
    void SetTimerEnabled(bool on) override;
    bool TimerEnabled() const override;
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
    // The viewers shown and not closed yet.
    std::vector<FileViewer*> Viewers() const;

protected:
    // FormClose: the window is never closed, only put away.
    void closeEvent(QCloseEvent* event) override;
    // Whether there is a notification area to put the window into. Without
    // one a hidden window could not be brought back, so it is minimised.
    virtual bool TrayAvailable() const;
    // A balloon of the tray icon, where the notification area shows them.
    virtual void ShowBalloon(const std::string& title, const std::string& text);

private:
    void BuildControls();
    // Runs one of the engine's handlers, when there is one.
    static void Invoke(const std::function<void()>& handler);
    QWidget* BuildPage(const QFont& rowFont);
    QWidget* BuildPendingPage();
    // The tray icon's image and tip as the alarms and the state line ask.
    void UpdateTrayIcon();
    // The group of the counters [first, first + count) of the window's table.
    QWidget* BuildCounterGroup(const QFont& rowFont, const QString& name, const QString& caption, size_t first,
                               size_t count);

    QTabWidget* PageControl1 = nullptr;
    QLabel* lblVersao = nullptr;
    // The value labels of the twelve counters (lblLotesProcessados to
    // lblConsultasComErro), in the order of the counter table in the source.
    std::array<QLabel*, 12> counterLabels_{};
    QLabel* Label10 = nullptr;
    QLabel* lblNomeArquivo = nullptr;
    QLabel* lblSituacao = nullptr;
    QListWidget* lstPendencias = nullptr;
    int alarms_ = 0;   // alarms the "Pendências" page holds
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPointer<QSystemTrayIcon> TrayIconData;

    WindowHandlers handlers_;
    Notices notices_;
    // The message boxes and questions open now, innermost last.
    std::vector<QPointer<QMessageBox>> openBoxes_;
    std::vector<QPointer<FileViewer>> viewers_;
    bool ended_ = false;
};

}   // namespace velmora::app
