// The Windows main window, driven under Wine through the engine's
// UserInterface and real window messages, with a script in the engine's
// place: its elements, the lines the engine writes, the tray icon and its
// menu, putting the window away, the timer, the message loop, the message
// boxes and the end of the program.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/MainWindow.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "tests/support/CounterCases.h"
#include "tests/app/win32/WindowTestSupport.h"

namespace velmora::app {
namespace {

using test::BoxAnswerer;
using test::ClassOf;
using test::DrainQueue;
using test::Text;
using test::WaitUntil;

constexpr const char* kTitle = "velmora Monitor MDF-e";

// What the engine was asked to do.
struct Script {
    std::atomic<int> ticks = 0;   // read by a box answerer's thread as well
    int restarts = 0, zeros = 0, exits = 0;
    WindowHandlers Handlers() {
        return {[this] { ++ticks; }, [this] { ++restarts; }, [this] { ++zeros; }, [this] { ++exits; }};
    }
};

// The window with the notification area present or absent at will: Wine on
// a bare X server may or may not have one, and the window must behave in
// both worlds.
class Window : public MainWindow {
public:
    enum class Tray { System, Present, Absent };
    explicit Window(Script& script, Tray tray = Tray::System) : MainWindow(script.Handlers()), tray_(tray) {}
    ~Window() override { DrainQueue(); }
    std::string Label(int id) const { return Text(Control(id)); }
    RECT Area(int id) const {
        RECT area{};
        ::GetWindowRect(Control(id), &area);
        ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

protected:
    bool TrayAvailable() const override {
        return tray_ == Tray::System ? MainWindow::TrayAvailable() : tray_ == Tray::Present;
    }

private:
    Tray tray_;
};

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// How wide the control's own font draws its own text.
int TextWidthIn(HWND control) {
    HDC dc = ::GetDC(control);
    HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    const std::wstring text = platform::win32::Widen(Text(control));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return size.cx;
}

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

struct CounterRow {
    int group;
    const char* caption;
};
// Top to bottom, as the user reads them.
const CounterRow kRows[] = {
    {MainWindow::kSuccessGroup, "Lotes Processados ="},
    {MainWindow::kSuccessGroup, "Pedidos Gerados ="},
    {MainWindow::kSuccessGroup, "Confirmações Recebidas  ="},
    {MainWindow::kSuccessGroup, "MDF-e Autorizadas ="},
    {MainWindow::kSuccessGroup, "MDF-e Canceladas ="},
    {MainWindow::kSuccessGroup, "MDF-e Encerradas ="},
    {MainWindow::kSuccessGroup, "Consultas da MDF-e ="},
    {MainWindow::kProblemGroup, "Solicitações Inconsistentes ="},
    {MainWindow::kProblemGroup, "Lotes com o Erro ="},
    {MainWindow::kProblemGroup, "Confirmações com Erro ="},
    {MainWindow::kProblemGroup, "MDF-e com Erro ="},
    {MainWindow::kProblemGroup, "Consultas com Erro ="},
};

TEST(MainWindow, HasEveryElementWithItsCaptionInAFixedWindow) {
    Script script;
    Window w(script);
    w.Show();
    HWND main = w.Handle();

    EXPECT_EQ(Text(main), kTitle);
    RECT client{};
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, 540);
    EXPECT_EQ(client.bottom, 357);
    const LONG style = ::GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);   // the close box
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);   // a single fixed border
    // Owned by the application window, which another start looks for.
    EXPECT_EQ(::GetWindow(main, GW_OWNER), w.ApplicationHandle());
    EXPECT_EQ(ClassOf(w.ApplicationHandle()), "TApplication");
    EXPECT_EQ(Text(w.ApplicationHandle()), kTitle);

    HWND pages = w.Control(MainWindow::kPageControl);
    ASSERT_EQ(::SendMessageW(pages, TCM_GETITEMCOUNT, 0, 0), 2);
    const char* captions[] = {"Controle", "Pendências"};
    for (int i = 0; i < 2; ++i) {
        wchar_t tab[32] = L"";
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = tab;
        item.cchTextMax = 32;
        ASSERT_TRUE(::SendMessageW(pages, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item)));
        EXPECT_EQ(platform::win32::Narrow(tab), captions[i]);
    }
    EXPECT_EQ(::SendMessageW(pages, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(::IsWindowVisible(w.Control(MainWindow::kPendingList)));

    EXPECT_EQ(w.Label(MainWindow::kVersion), "VERSÃO:");
    EXPECT_EQ(::GetWindowLongW(w.Control(MainWindow::kVersion), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(w.Label(MainWindow::kFileCaption), "Lendo Arquivo:");
    EXPECT_EQ(w.Label(MainWindow::kFileName), "");
    EXPECT_EQ(w.Label(MainWindow::kStatus), "");
    EXPECT_EQ(w.Label(MainWindow::kSuccessGroup), "Arquivos Processados com Sucesso");
    EXPECT_EQ(w.Label(MainWindow::kProblemGroup), "Arquivos com Problemas");
    EXPECT_GE(FontOf(w.Control(MainWindow::kSuccessGroup)).lfWeight, FW_BOLD);
    EXPECT_GE(FontOf(w.Control(MainWindow::kProblemGroup)).lfWeight, FW_BOLD);
    // The success group on the left.
    EXPECT_LT(w.Area(MainWindow::kSuccessGroup).right, w.Area(MainWindow::kProblemGroup).left + 1);

    int previousBottom[2] = {0, 0};
    for (size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i].caption);
        const int captionId = MainWindow::kFirstCounterCaption + static_cast<int>(i);
        const int valueId = MainWindow::kFirstCounterValue + static_cast<int>(i);
        EXPECT_EQ(w.Label(captionId), kRows[i].caption);
        EXPECT_EQ(w.Label(valueId), "000.000");
        const RECT group = w.Area(kRows[i].group), caption = w.Area(captionId), value = w.Area(valueId);
        EXPECT_TRUE(Inside(group, caption));
        EXPECT_TRUE(Inside(group, value));
        // The value on the caption's row, to its right; the rows in order.
        EXPECT_EQ(caption.top, value.top);
        EXPECT_GE(value.left, caption.right);
        int& above = previousBottom[kRows[i].group == MainWindow::kSuccessGroup ? 0 : 1];
        EXPECT_GE(caption.top, above);
        above = caption.bottom;
        // Larger than the rest of the window, not bold, and never cut.
        EXPECT_EQ(FontOf(w.Control(captionId)).lfHeight, -15);
        EXPECT_LT(FontOf(w.Control(captionId)).lfWeight, FW_BOLD);
        EXPECT_LE(TextWidthIn(w.Control(captionId)), caption.right - caption.left);
        ::SetWindowTextW(w.Control(valueId), L"9.999.999");
        EXPECT_LE(TextWidthIn(w.Control(valueId)), value.right - value.left);
    }

    const std::pair<int, const char*> buttons[] = {{MainWindow::kRestartButton, "Reiniciar"},
                                                   {MainWindow::kResetButton, "Zerar Valores"},
                                                   {MainWindow::kMinimizeButton, "Minimizar"}};
    LONG previousRight = -1;
    for (const auto& [id, caption] : buttons) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(w.Label(id), caption);
        const RECT area = w.Area(id);
        EXPECT_GT(area.left, previousRight);   // left to right in this order
        previousRight = area.right;
        // The image beside the caption fits as well.
        EXPECT_LE(TextWidthIn(w.Control(id)) + 16 + 4, area.right - area.left);
    }
    // The rows from top to bottom: version, groups, file name, state, buttons.
    EXPECT_LT(w.Area(MainWindow::kVersion).bottom, w.Area(MainWindow::kSuccessGroup).top);
    EXPECT_LT(w.Area(MainWindow::kSuccessGroup).bottom, w.Area(MainWindow::kFileName).top);
    EXPECT_LE(w.Area(MainWindow::kFileName).bottom, w.Area(MainWindow::kStatus).top);
    EXPECT_LT(w.Area(MainWindow::kStatus).bottom, w.Area(MainWindow::kRestartButton).top);

    // Everything shown fits the fixed client area.
    for (HWND child = ::GetWindow(main, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child)) continue;
        RECT area{};
        ::GetWindowRect(child, &area);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&area), 2);
        EXPECT_TRUE(Inside(client, area)) << ::GetDlgCtrlID(child);
    }
}

class CounterDisplay : public ::testing::TestWithParam<test::ThousandsCase> {};

TEST_P(CounterDisplay, EachCounterLandsInItsOwnLabelGroupedByTheUsersSeparator) {
    platform::ScopedLocale locale(platform::LocaleSettings{"%d/%m/%Y", "%H:%M:%S", GetParam().separator});
    Script script;
    Window w(script);
    w.ShowCounters(test::DistinctCounters());
    for (size_t i = 0; i < std::size(kRows); ++i)
        EXPECT_EQ(w.Label(MainWindow::kFirstCounterValue + static_cast<int>(i)), GetParam().texts[i])
            << kRows[i].caption;
}

INSTANTIATE_TEST_SUITE_P(Locales, CounterDisplay, ::testing::ValuesIn(test::kThousandsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Sim" to the question about a rejected file: the monitor's own window
// shows the text in a read-only edit control, titled with the file, beside
// the main window (which may sit in the notification area); "Fechar" closes
// it. No other program is started.
TEST(FileViewer, ShowsTheTextReadOnlyAndFechaCloses) {
    Script script;
    Window w(script);
    const std::string title = "X:\\MDFe\\1\\Erro\\a-mdfe.err";
    w.ShowFileText(title, "linha 1\n<b>linha 2</b> & \\x1b\n\tfim");
    HWND viewer = ::FindWindowW(L"TfrmVisualizaArquivo", nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(::IsWindowVisible(viewer));
    EXPECT_FALSE(::IsWindowVisible(w.Handle()));
    EXPECT_EQ(Text(viewer), title);
    HWND edit = ::GetDlgItem(viewer, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ClassOf(edit), "Edit");
    EXPECT_NE(::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(Text(edit), "linha 1\r\n<b>linha 2</b> & \\x1b\r\n\tfim");
    ::SendMessageW(viewer, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(viewer, 2)));
    DrainQueue();
    EXPECT_FALSE(::IsWindow(viewer));
}

TEST(MainWindow, LinesShowTheEngineTextsAsTheyAreAndAreDrawnAtOnce) {
    // File names and stop lines carry whatever the share holds: an "&" must
    // not turn into an underlined letter, markup stays text.
    const std::string texts[] = {
        "MDFe41190612345678000199580010000001231000001234-pro-rec.xml",
        "Versão: 25/03/2019 14:37",
        "A&B Transportes — <b>Rejeição</b> && <a href=\"x\">1-pro-rec.xml</a>",
        "",
    };
    Script script;
    Window w(script);
    w.Show();
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w.Handle()) != FALSE; }));
    DrainQueue();
    const std::pair<int, void (MainWindow::*)(const std::string&)> lines[] = {
        {MainWindow::kFileName, &MainWindow::MostraArquivo},
        {MainWindow::kVersion, &MainWindow::ShowVersion},
        {MainWindow::kStatus, &MainWindow::ShowStatus},
    };
    for (const auto& [id, show] : lines) {
        // Drawn by the system without prefixes, or by the window itself.
        const LONG style = ::GetWindowLongW(w.Control(id), GWL_STYLE);
        EXPECT_TRUE((style & SS_TYPEMASK) == SS_OWNERDRAW || (style & SS_NOPREFIX)) << id;
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            // Even with a paint already due (the window just uncovered).
            ::InvalidateRect(w.Control(id), nullptr, TRUE);
            (w.*show)(text);
            EXPECT_EQ(w.Label(id), text) << id;
            // Drawn before anything is dispatched: the thread may stay busy.
            EXPECT_FALSE(::GetUpdateRect(w.Control(id), nullptr, FALSE)) << id;
        }
    }
    // A long path does not stretch the fixed window.
    w.MostraArquivo(std::string(400, 'x'));
    RECT client{};
    ::GetClientRect(w.Handle(), &client);
    EXPECT_EQ(client.right, 540);
    EXPECT_EQ(client.bottom, 357);
}

TEST(TrayIcon, RecordCarriesWindowCallbackIconAndTheStateInItsTip) {
    Script script;
    Window w(script);
    const NOTIFYICONDATAW& tray = w.TrayIconData();
    // The full record of current Windows versions, 956 bytes in a 32-bit
    // program.
    EXPECT_EQ(tray.cbSize, 956u);
    EXPECT_EQ(tray.cbSize, sizeof(NOTIFYICONDATAW));
    EXPECT_GE(tray.cbSize, offsetof(NOTIFYICONDATAW, hBalloonIcon) + sizeof(HICON));
    EXPECT_EQ(tray.hWnd, w.Handle());
    EXPECT_EQ(tray.uID, 0u);
    EXPECT_EQ(tray.uFlags, 7u);
    EXPECT_EQ(tray.uCallbackMessage, 1025u);
    EXPECT_NE(tray.hIcon, nullptr);
    EXPECT_EQ(platform::win32::Narrow(tray.szTip), kTitle);
    ::testing::Test::RecordProperty("TrayIconShown", w.TrayIconShown() ? "yes" : "no");
    // The shell's start announced while the icon is still there: it stays.
    const bool shown = w.TrayIconShown();
    ::SendMessageW(w.Handle(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_EQ(w.TrayIconShown(), shown);

    w.ShowStatus("Parado: a pasta Retorno não está acessível");
    EXPECT_EQ(platform::win32::Narrow(tray.szTip),
              std::string(kTitle) + "\nParado: a pasta Retorno não está acessível");
    // A line longer than the tip holds is cut with "…", never past the
    // record's field, and never in the middle of a character.
    const std::string longLine = "Parado: " + std::string(200, 'x') + "\xF0\x9F\x93\x84";
    for (size_t cut : {92, 93, 94, 95, 96}) {
        const std::string line =
            "Parado: " + std::string(cut, 'y') + "\xF0\x9F\x93\x84\xF0\x9F\x93\x84\xF0\x9F\x93\x84";
        w.ShowStatus(line);
        const std::wstring tip(tray.szTip);
        ASSERT_LE(tip.size(), 127u) << cut;
        EXPECT_EQ(tip.back(), L'\u2026') << cut;
        EXPECT_FALSE(IS_HIGH_SURROGATE(tip[tip.size() - 2])) << cut;
        EXPECT_EQ(platform::win32::Narrow(tip).rfind(std::string(kTitle) + "\nParado: yyy", 0), 0u) << cut;
    }
    w.ShowStatus(longLine);
    EXPECT_EQ(std::wstring(tray.szTip).size(), 127u);
    w.ShowStatus("");
    EXPECT_EQ(platform::win32::Narrow(tray.szTip), kTitle);
}

// "Pendências": one line per item as the engine sends them, on a page of its
// own; the tray icon carries a warning mark and its tip the count while an
// alarm is open; a new alarm is told once in a balloon.
TEST(MainWindow, PendenciasListsTheItemsAndTheTrayCarriesTheAlarms) {
    Script script;
    Window w(script);
    w.Show();
    const NOTIFYICONDATAW& tray = w.TrayIconData();
    HWND list = w.Control(MainWindow::kPendingList);
    auto rows = [&] {
        std::vector<std::string> texts;
        const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            texts.push_back(platform::win32::Narrow(text));
        }
        return texts;
    };
    EXPECT_EQ(rows(), std::vector<std::string>{"Nenhuma pendência."});
    const HICON plain = tray.hIcon;

    const std::string alarm = "Empresa 11222333000181: MDF-e 31 autorizado há 31 dias e não encerrado: a SEFAZ recusa "
                              "novos MDF-e deste emitente até que seja encerrado";
    const std::string notice = "Empresa 11222333000181: 1 arquivo esperando em Envio\\ há 6 min";
    w.ShowStatus("Deixado em Retorno: x.xml (vazio)");
    w.ShowPending({{alarm, true}, {notice, false}}, 1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"ALARME: " + alarm, "Aviso: " + notice}));
    EXPECT_NE(tray.hIcon, plain);
    EXPECT_NE(tray.hIcon, nullptr);
    EXPECT_EQ(platform::win32::Narrow(tray.szTip),
              std::string(kTitle) + "\n1 alarme em Pendências\nDeixado em Retorno: x.xml (vazio)");
    w.AnnounceAlarm(alarm);
    EXPECT_EQ(platform::win32::Narrow(tray.szInfoTitle), "Pendências");
    EXPECT_EQ(platform::win32::Narrow(tray.szInfo), alarm);
    EXPECT_EQ(tray.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_EQ(tray.uFlags, 7u);   // the balloon went with its one call

    // The user picks the page: its list shows, the counters' page hides.
    HWND pages = w.Control(MainWindow::kPageControl);
    auto pick = [&](int index) {
        ::SendMessageW(pages, TCM_SETCURSEL, index, 0);
        NMHDR header{pages, static_cast<UINT_PTR>(MainWindow::kPageControl), static_cast<UINT>(TCN_SELCHANGE)};
        ::SendMessageW(w.Handle(), WM_NOTIFY, MainWindow::kPageControl, reinterpret_cast<LPARAM>(&header));
    };
    pick(1);
    EXPECT_TRUE(::IsWindowVisible(list));
    EXPECT_FALSE(::IsWindowVisible(w.Control(MainWindow::kVersion)));
    EXPECT_FALSE(::IsWindowVisible(w.Control(MainWindow::kRestartButton)));
    pick(0);
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_TRUE(::IsWindowVisible(w.Control(MainWindow::kVersion)));
    EXPECT_TRUE(::IsWindowVisible(w.Control(MainWindow::kRestartButton)));

    w.ShowPending({}, 0);
    EXPECT_EQ(rows(), std::vector<std::string>{"Nenhuma pendência."});
    EXPECT_EQ(tray.hIcon, plain);
    EXPECT_EQ(platform::win32::Narrow(tray.szTip), std::string(kTitle) + "\nDeixado em Retorno: x.xml (vazio)");
}

// "Pendências" reads each item whole, as long as its line is: the row wraps
// it within the list's width (nothing to scroll sideways to), and an alarm's
// row carries another mark than a notice's.
TEST(MainWindow, PendenciasShowsEachItemWholeWithItsMark) {
    Script script;
    Window w(script);
    w.Show();
    HWND list = w.Control(MainWindow::kPendingList);
    const std::string alarm =
        "Empresa 11222333000181: a SEFAZ recusou o MDF-e 31 porque o MDF-e 17 (chave "
        "35261211222333000181580010000000171000000171, protocolo 135260000000017) não foi encerrado: encerre-o; o "
        "banco o tem como encerrado: o encerramento não chegou à SEFAZ";
    // A file's name is a word about as wide as the list: it wraps too.
    const std::string notice =
        "Empresa 11222333000181: 2 documentos enviados e sem resposta há 20 min, o mais antigo "
        "Enviado\\EmProcessamento\\35261211222333000181580010000000171000000171-mdfe.xml: consulte a situação do "
        "MDF-e";
    w.ShowPending({{alarm, true}, {notice, false}}, 1);
    // No scroll bar to reach the rest of a line.
    EXPECT_EQ(::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0);

    RECT inside{};
    ::GetClientRect(list, &inside);
    HDC screen = ::GetDC(list);
    HGDIOBJ previousFont = ::SelectObject(screen, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    struct Row {
        std::string text;
        RECT area;
    };
    std::vector<Row> rows;
    const std::string expected[] = {"ALARME: " + alarm, "Aviso: " + notice};
    ASSERT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i]);
        std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
        ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        RECT area{};
        ::SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&area));
        rows.push_back({platform::win32::Narrow(text), area});
        // The whole line, accents and all, in a row no wider than the list.
        EXPECT_EQ(rows.back().text, expected[i]);
        SIZE oneLine{};
        ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &oneLine);
        EXPECT_GT(oneLine.cx, inside.right);
        EXPECT_GE(area.left, 0);
        EXPECT_LE(area.right, inside.right);
        // As high as the line wrapped beside a mark's 16 pixels: more lines
        // than one.
        RECT wrapped{0, 0, area.right - area.left - 16, 0};
        ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &wrapped,
                    DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        EXPECT_GE(wrapped.bottom, 2 * metrics.tmHeight);
        EXPECT_GE(area.bottom - area.top, wrapped.bottom);
    }
    ::SelectObject(screen, previousFont);
    EXPECT_GE(rows[1].area.top, rows[0].area.bottom);

    // The rows as the list draws them on its page: the corner where each
    // row's mark sits.
    HWND pages = w.Control(MainWindow::kPageControl);
    ::SendMessageW(pages, TCM_SETCURSEL, 1, 0);
    NMHDR header{pages, static_cast<UINT_PTR>(MainWindow::kPageControl), static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageW(w.Handle(), WM_NOTIFY, MainWindow::kPageControl, reinterpret_cast<LPARAM>(&header));
    ASSERT_TRUE(::IsWindowVisible(list));
    auto corners = [&] {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), inside.right, -inside.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        ::SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        ::GdiFlush();
        std::vector<std::vector<uint32_t>> found;
        const auto* pixels = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
            RECT area{};
            ::SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&area));
            std::vector<uint32_t> corner;
            // Above the rule that closes the row.
            for (int y = area.top; y < std::min<int>({area.top + 20, area.bottom - 1, inside.bottom}); ++y)
                for (int x = area.left; x < area.left + 20; ++x)
                    corner.push_back(pixels[y * inside.right + x] & 0xFFFFFFu);
            found.push_back(corner);
        }
        ::SelectObject(memory, previous);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        return found;
    };
    auto plain = [](const std::vector<uint32_t>& corner) {
        return std::all_of(corner.begin(), corner.end(), [&](uint32_t pixel) { return pixel == corner.front(); });
    };
    const auto marked = corners();
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_FALSE(plain(marked[0]));
    EXPECT_FALSE(plain(marked[1]));
    EXPECT_NE(marked[0], marked[1]);
    // The list's own line when there is nothing carries no mark.
    w.ShowPending({}, 0);
    const auto empty = corners();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(plain(empty[0]));
    ::ReleaseDC(list, screen);
}

// The menu windows of this process that are open now.
HWND OpenMenu() {
    HWND menu = ::FindWindowW(L"#32768", nullptr);
    return menu && ::IsWindowVisible(menu) ? menu : nullptr;
}

// What a thread timer saw of the tray menu while it was open, and the key it
// then typed into it.
struct MenuVisit {
    static inline wchar_t key = 0;
    static inline int visits = 0;
    static inline std::vector<std::string> items;
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        HWND window = OpenMenu();
        if (!window) return;
        ++visits;
        if (visits == 1) {
            items.clear();
            auto menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                wchar_t text[64] = L"";
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_FTYPE | MIIM_STRING;
                info.dwTypeData = text;
                info.cch = 64;
                ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
                items.push_back(info.fType & MFT_SEPARATOR ? "-" : platform::win32::Narrow(text));
            }
            // The item's access key, as the user types it into the menu.
            if (key) ::PostMessageW(window, WM_CHAR, key, 0);
        }
        // Should the key not close the menu, the test must not hang in it.
        if (!key || visits > 50) ::EndMenu();
    }
};

// Every message the thread took from its queue, in order.
struct Retrieved {
    static inline std::vector<MSG> messages;
    static LRESULT CALLBACK Hook(int code, WPARAM remove, LPARAM message) {
        if (code >= 0 && remove == PM_REMOVE) messages.push_back(*reinterpret_cast<MSG*>(message));
        return ::CallNextHookEx(nullptr, code, remove, message);
    }
};

TEST(TrayIcon, OnlyTheDoubleClickOpensTheWindowAndOnlyTheRightPressPopsTheMenu) {
    Script script;
    Window w(script);
    w.Show();
    ::SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    ASSERT_FALSE(::IsWindowVisible(w.Handle()));
    MenuVisit::key = 0;
    MenuVisit::visits = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &MenuVisit::OnTimer);

    for (LPARAM mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_RBUTTONDBLCLK}) {
        ::SendMessageW(w.Handle(), MainWindow::kTrayMessage, 0, mouse);
        for (int i = 0; i < 5; ++i) w.Wait(std::chrono::milliseconds(10));
        EXPECT_FALSE(::IsWindowVisible(w.Handle())) << mouse;
        EXPECT_EQ(MenuVisit::visits, 0) << mouse;
    }
    ::ShowWindow(w.ApplicationHandle(), SW_SHOWNOACTIVATE);
    ::SendMessageW(w.Handle(), MainWindow::kTrayMessage, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(::IsWindowVisible(w.Handle()));
    EXPECT_FALSE(::IsIconic(w.Handle()));
    // The taskbar button goes, the main window stays.
    EXPECT_FALSE(::IsWindowVisible(w.ApplicationHandle()));
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(script.exits, 0);
}

struct MenuCase {
    const char* name;
    wchar_t key;   // 0: the menu is dismissed without a choice
    bool opens, exits;
};
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class TrayMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TrayMenu, OpensOnTheRightPressThenPostsTheNullMessageAndRunsTheChoice) {
    Script script;
    Window w(script);
    w.Show();
    ::SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    DrainQueue();
    MenuVisit::key = GetParam().key;
    MenuVisit::visits = 0;
    MenuVisit::items.clear();
    Retrieved::messages.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &MenuVisit::OnTimer);
    HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &Retrieved::Hook, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);

    // Returns when the menu has closed.
    ::SendMessageW(w.Handle(), MainWindow::kTrayMessage, 0, WM_RBUTTONDOWN);
    ::KillTimer(nullptr, timer);
    HWND main = w.Handle();
    w.Pump();
    ::UnhookWindowsHookEx(hook);

    EXPECT_GE(MenuVisit::visits, 1);
    EXPECT_EQ(MenuVisit::items, (std::vector<std::string>{"&Abrir Monitor MDF-e", "-", "&Sair"}));
    EXPECT_EQ(script.exits, GetParam().exits ? 1 : 0);
    EXPECT_EQ(::IsWindowVisible(main) != FALSE, GetParam().opens);
    // The null message to the main window, posted once the menu closed.
    bool nullMessage = false;
    for (const MSG& m : Retrieved::messages) nullMessage |= m.message == WM_NULL && m.hwnd == main;
    EXPECT_TRUE(nullMessage);
    EXPECT_EQ(script.ticks.load() + script.restarts + script.zeros, 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, TrayMenu,
                         ::testing::Values(MenuCase{"Sair", L's', false, true}, MenuCase{"Abrir", L'a', true, false},
                                           MenuCase{"Dismissed", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PutAwayCase {
    const char* name;
    Window::Tray tray;
    bool byButton;   // "Minimizar", or else the title bar's close box
};
void PrintTo(const PutAwayCase& c, std::ostream* out) { *out << c.name; }

class PuttingAway : public ::testing::TestWithParam<PutAwayCase> {};

TEST_P(PuttingAway, NeverClosesTheWindowAndItComesBack) {
    Script script;
    Window w(script, GetParam().tray);
    w.Show();
    w.SetTimerEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(w.Handle()) != FALSE; }));

    if (GetParam().byButton) ::SendMessageW(w.Control(MainWindow::kMinimizeButton), BM_CLICK, 0, 0);
    else ::SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    w.Pump();

    ASSERT_TRUE(::IsWindow(w.Handle()));
    EXPECT_FALSE(w.Ended());
    EXPECT_TRUE(w.TimerEnabled());
    EXPECT_EQ(script.exits, 0);
    EXPECT_FALSE(::IsWindowVisible(w.Handle()));
    if (GetParam().tray == Window::Tray::Present) {
        ::SendMessageW(w.Handle(), MainWindow::kTrayMessage, 0, WM_LBUTTONDBLCLK);
    } else {
        // No notification area to come back from: the taskbar button stays,
        // minimised, and restoring it brings the window back.
        EXPECT_TRUE(::IsWindowVisible(w.ApplicationHandle()));
        EXPECT_TRUE(::IsIconic(w.ApplicationHandle()));
        ::SendMessageW(w.ApplicationHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    EXPECT_TRUE(::IsWindowVisible(w.Handle()));
    EXPECT_FALSE(::IsIconic(w.Handle()));
    EXPECT_FALSE(::IsWindowVisible(w.ApplicationHandle()));
}

INSTANTIATE_TEST_SUITE_P(Ways, PuttingAway,
                         ::testing::Values(PutAwayCase{"MinimizarWithTray", Window::Tray::Present, true},
                                           PutAwayCase{"CloseBoxWithTray", Window::Tray::Present, false},
                                           PutAwayCase{"MinimizarWithoutTray", Window::Tray::Absent, true},
                                           PutAwayCase{"CloseBoxWithoutTray", Window::Tray::Absent, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, ReiniciarAndZerarValoresRunTheirHandlers) {
    Script script;
    Window w(script);
    w.Show();
    ::SendMessageW(w.Control(MainWindow::kRestartButton), BM_CLICK, 0, 0);
    w.Pump();
    EXPECT_EQ(script.restarts, 1);
    EXPECT_EQ(script.zeros, 0);
    ::SendMessageW(w.Control(MainWindow::kResetButton), BM_CLICK, 0, 0);
    ::SendMessageW(w.Control(MainWindow::kResetButton), BM_CLICK, 0, 0);
    w.Pump();
    EXPECT_EQ(script.restarts, 1);
    EXPECT_EQ(script.zeros, 2);
    EXPECT_EQ(script.ticks.load() + script.exits, 0);
    EXPECT_TRUE(::IsWindowVisible(w.Handle()));
}

TEST(Timer, TicksOnlyWhileSwitchedOnAlsoWithTheWindowPutAway) {
    Script script;
    Window w(script);
    w.SetTimerInterval(10);
    EXPECT_FALSE(w.TimerEnabled());   // off until start-up switches it on
    for (int i = 0; i < 10; ++i) w.Wait(std::chrono::milliseconds(10));
    EXPECT_EQ(script.ticks.load(), 0);

    w.SetTimerEnabled(true);
    EXPECT_TRUE(w.TimerEnabled());
    ASSERT_TRUE(WaitUntil([&] { return script.ticks >= 2; }));
    w.SetTimerEnabled(true);   // already on: nothing changes
    EXPECT_TRUE(w.TimerEnabled());

    w.Show();
    ::SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    const int before = script.ticks.load();
    ASSERT_TRUE(WaitUntil([&] { return script.ticks > before; }));

    w.SetTimerEnabled(false);
    EXPECT_FALSE(w.TimerEnabled());
    w.Pump();
    const int stopped = script.ticks.load();
    for (int i = 0; i < 20; ++i) w.Wait(std::chrono::milliseconds(10));
    EXPECT_EQ(script.ticks.load(), stopped);
    w.SetTimerEnabled(false);
    EXPECT_FALSE(w.TimerEnabled());
}

TEST(MessageLoop, DispatchingPutsTheQuitRequestBackForTheLoop) {
    Script script;
    Window w(script);
    HWND reset = w.Control(MainWindow::kResetButton);
    const WPARAM clicked = MAKEWPARAM(MainWindow::kResetButton, BN_CLICKED);
    MSG message;

    // Wait: what waits is dispatched, the request to end is kept, and there
    // is no waiting out the rest once it came.
    ::PostMessageW(w.Handle(), WM_COMMAND, clicked, reinterpret_cast<LPARAM>(reset));
    ::PostQuitMessage(3);
    w.Wait(std::chrono::seconds(30));
    EXPECT_EQ(script.zeros, 1);
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);

    // Pump likewise, and the loop then ends with the code.
    ::PostMessageW(w.Handle(), WM_COMMAND, clicked, reinterpret_cast<LPARAM>(reset));
    ::PostQuitMessage(4);
    w.Pump();
    w.Pump();
    EXPECT_EQ(script.zeros, 2);
    EXPECT_EQ(w.Run(), 4);

    // A message posted from elsewhere while the engine waits is answered.
    std::thread other([&] { ::PostMessageW(w.Handle(), WM_COMMAND, clicked, reinterpret_cast<LPARAM>(reset)); });
    other.join();
    w.Wait(std::chrono::milliseconds(50));
    EXPECT_EQ(script.zeros, 3);
}

TEST(MessageLoop, AnErrorEscapingAHandlerLeavesThroughTheLoopNotThroughTheSystem) {
    WindowHandlers handlers;
    handlers.restart = [] { throw Error("falha no ciclo"); };
    MainWindow w(handlers);
    HWND restart = w.Control(MainWindow::kRestartButton);
    ::PostMessageW(w.Handle(), WM_COMMAND, MAKEWPARAM(MainWindow::kRestartButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(restart));
    ::PostQuitMessage(5);
    EXPECT_THROW(w.Run(), Error);
    // The window is still there and its loop runs on (the last request to
    // end gives the code).
    EXPECT_TRUE(::IsWindow(w.Handle()));
    ::PostQuitMessage(6);
    EXPECT_EQ(w.Run(), 6);
}

struct BoxCase {
    const char* name;
    Icon icon;
    int systemIcon;   // the system's icon resource, 0 for none
};
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, ShowTitleTextAndIconAndTheWindowKeepsTicking) {
    const std::string text = "Não foi possível acessar a pasta Dados no Servidor. A&B";
    Script script;
    Window w(script);
    w.Show();
    w.SetTimerInterval(10);
    w.SetTimerEnabled(true);
    // Answered once a tick went through while the box was open.
    std::atomic<int> ticksAtOpen = -1;
    BoxAnswerer answerer(IDOK, 1, [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (script.ticks <= ticksAtOpen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ticksAtOpen = script.ticks.load();
    w.ShowMessage("Aviso do Sistema", text, GetParam().icon);
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Aviso do Sistema");
    EXPECT_EQ(seen[0].texts, std::vector<std::string>{text});
    EXPECT_EQ(seen[0].owner, w.Handle());   // over the window on screen
    const HICON expected =
        GetParam().systemIcon ? ::LoadIconW(nullptr, MAKEINTRESOURCEW(GetParam().systemIcon)) : nullptr;
    EXPECT_EQ(seen[0].icon, expected);
    EXPECT_GT(script.ticks.load(), ticksAtOpen.load());
}

INSTANTIATE_TEST_SUITE_P(Icons, MessageBoxes,
                         ::testing::Values(BoxCase{"Error", Icon::Error, 32513},
                                           BoxCase{"Warning", Icon::Warning, 32515},
                                           BoxCase{"Information", Icon::Information, 32516},
                                           BoxCase{"None", Icon::None, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Question, HasTheTitleAndTheQuestionIconAndNoForItsDefaultAnswer) {
    const char* question = "Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?";
    Script script;
    Window w(script);
    // Put away in the tray: the box stands on its own.
    for (auto [answer, expected] : {std::pair{IDYES, true}, std::pair{IDNO, false}}) {
        BoxAnswerer answerer(answer);
        EXPECT_EQ(w.AskYesNo(question), expected);
        const auto seen = answerer.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, kTitle);
        EXPECT_EQ(seen[0].texts, std::vector<std::string>{question});
        EXPECT_EQ(seen[0].icon, ::LoadIconW(nullptr, MAKEINTRESOURCEW(32514)));
        // "Yes" opens a file from the share: Enter must not choose it.
        EXPECT_EQ(seen[0].defaultButton, IDNO);
        EXPECT_EQ(seen[0].focused, IDNO);
        EXPECT_EQ(seen[0].owner, nullptr);
    }
}

TEST(EndOfProgram, CloseAndQuitTakesBothWindowsAndTheTrayIconAwayAndEndsTheLoop) {
    Script script;
    auto w = std::make_unique<Window>(script);
    w->Show();
    w->SetTimerEnabled(true);
    HWND main = w->Handle(), application = w->ApplicationHandle();
    // What another start of the monitor looks for.
    EXPECT_EQ(::FindWindowW(L"TApplication", L"velmora Monitor MDF-e"), application);

    w->CloseAndQuit();
    EXPECT_TRUE(w->Ended());
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_FALSE(::IsWindow(application));
    EXPECT_EQ(::FindWindowW(L"TApplication", L"velmora Monitor MDF-e"), nullptr);
    EXPECT_FALSE(w->TrayIconShown());
    EXPECT_FALSE(w->TimerEnabled());
    EXPECT_EQ(w->Run(), 0);
    // Once only: a second end posts no second quit request.
    w->CloseAndQuit();
    w->BitBtn1Click();
    w->pmnuiOpenClick();
    MSG message;
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    w.reset();
    EXPECT_EQ(script.exits + script.ticks.load(), 0);

    // A window that goes without the end (the entry's error path) leaves
    // nothing behind either.
    auto other = std::make_unique<Window>(script);
    EXPECT_NE(::FindWindowW(L"TApplication", L"velmora Monitor MDF-e"), nullptr);
    other.reset();
    EXPECT_EQ(::FindWindowW(L"TApplication", L"velmora Monitor MDF-e"), nullptr);
}

}   // namespace
}   // namespace velmora::app
