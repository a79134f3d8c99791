#pragma once
// What both windows show and are known by, written once: the names another
// start, the ERP and the updater find a running monitor by, every caption,
// the sizes, the timer's interval and the notice window's wait. The Qt
// window and the Win32 one draw from here; neither spells a caption of its own.
#include <chrono>
#include <cstddef>

namespace velmora::app {

// The main window (frmPrincipal): its name, which Windows registers with a
// "T" in front as the window's class; its client area, fixed.
inline constexpr const char* kMainWindowName = "frmPrincipal";
inline constexpr int kClientWidth = 540;
inline constexpr int kClientHeight = 357;
// The class of the hidden application window every running monitor owns on
// Windows, under the title: how the ERP, the updater and another start find it.
inline constexpr const char* kApplicationClass = "TApplication";

// The monitoring tick (Timer1).
inline constexpr std::chrono::milliseconds kTimerInterval{5000};
// The counter rows are drawn larger than the rest of the window, so that the
// numbers read from a distance.
inline constexpr int kCounterFontPixels = 15;
// What a counter shows before the first count, and the widest count a value
// label makes room for.
inline constexpr const char* kCounterPlaceholder = "000.000";
inline constexpr const char* kWidestCount = "0.000.000";

inline constexpr const char* kPageCaption = "Controle";
// The second page: what is about to stop the office (PendingWatch), one line
// per item, worst first.
inline constexpr const char* kPendingPageCaption = "Pendências";
inline constexpr const char* kNoPendingText = "Nenhuma pendência.";
// The balloon of the tray icon when a new alarm appears.
inline constexpr const char* kAlarmBalloonTitle = "Pendências";
inline constexpr const char* kVersionCaption = "VERSÃO:";
inline constexpr const char* kReadingFileCaption = "Lendo Arquivo:";
inline constexpr const char* kSuccessGroupCaption = "Arquivos Processados com Sucesso";
inline constexpr const char* kProblemGroupCaption = "Arquivos com Problemas";
inline constexpr const char* kRestartCaption = "Reiniciar";
inline constexpr const char* kResetCaption = "Zerar Valores";
inline constexpr const char* kMinimizeCaption = "Minimizar";
// The tray icon's menu.
inline constexpr const char* kOpenCaption = "&Abrir Monitor MDF-e";
inline constexpr const char* kExitCaption = "&Sair";

// The generic notice window (frmMensagemConfirmarGenerica): a notice of the
// text alone, or a confirmation with the box to tick and "OK" on a panel
// docked at the bottom; at the top left of the screen.
inline constexpr const char* kNoticeWindowName = "frmMensagemConfirmarGenerica";
inline constexpr const char* kNoticePlaceholder = "Mensagem Genérica";
inline constexpr const char* kAgreeCaption = "Estou ciente destas informações.";
inline constexpr const char* kOkCaption = "OK";
inline constexpr const char* kNoticeFont = "Tahoma";
inline constexpr int kNoticeFontPoints = 8;
inline constexpr int kNoticeWidth = 540;
inline constexpr int kConfirmHeight = 200;
inline constexpr int kNoticeHeight = 80;
inline constexpr int kPanelHeight = 40;
struct Box {
    int left, top, width, height;
};
inline constexpr Box kMessageLabel{8, 16, 517, 72};   // lblMensagem
inline constexpr Box kAgreeBox{8, 94, 185, 17};       // ckbConcordo
inline constexpr Box kOkBox{445, 7, 75, 25};          // btnOk, on the panel
// How long a notice that closes itself stays on screen, the program's thread
// blocked meanwhile.
inline constexpr std::chrono::milliseconds kNoticeAutoClose{5000};

// The monitor's own viewer of a file in "\Erro\" ("Sim" to the question):
// the file's start as text, read-only, in a window that stays beside the
// main one. Its class name on Windows, its size and its one button.
inline constexpr const char* kViewerWindowName = "frmVisualizaArquivo";
inline constexpr const char* kViewerFont = "Courier New";
inline constexpr int kViewerFontPoints = 9;
inline constexpr int kViewerWidth = 720;
inline constexpr int kViewerHeight = 480;
inline constexpr const char* kCloseCaption = "Fechar";

}   // namespace velmora::app
