#include "app/win32/MainWindow.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/common/CounterRows.h"
#include "app/common/PendingRows.h"
#include "app/common/TrayTip.h"
#include "app/win32/FileViewer.h"
#include "monitor/Monitor.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/win32/SystemLibrary.h"

namespace velmora::app {

namespace {

// The common controls, loaded from the system folder (the activation
// context's version of them) at the first window: the program imports
// nothing of comctl32.dll, which the loader would look for in the program's
// folder first (see platform/win32/SystemLibrary.h).
struct CommonControlsApi {
    decltype(&::InitCommonControlsEx) InitCommonControlsEx;
    decltype(&::SetWindowSubclass) SetWindowSubclass;
    decltype(&::RemoveWindowSubclass) RemoveWindowSubclass;
    decltype(&::DefSubclassProc) DefSubclassProc;
};

const CommonControlsApi& CommonControls() {
    using platform::win32::SystemFunction;
    static const CommonControlsApi loaded = [] {
        const HMODULE module = platform::win32::SystemLibrary(L"comctl32.dll");
        CommonControlsApi api;
        api.InitCommonControlsEx = SystemFunction<decltype(&::InitCommonControlsEx)>(module, "InitCommonControlsEx");
        api.SetWindowSubclass = SystemFunction<decltype(&::SetWindowSubclass)>(module, "SetWindowSubclass");
        api.RemoveWindowSubclass = SystemFunction<decltype(&::RemoveWindowSubclass)>(module, "RemoveWindowSubclass");
        api.DefSubclassProc = SystemFunction<decltype(&::DefSubclassProc)>(module, "DefSubclassProc");
        return api;
    }();
    return loaded;
}

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr UINT_PTR kTimerId = 1;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// The names the windows are known by, as Windows takes them: the main
// window's class is its form's name with a "T" in front.
const std::wstring& MainClass() {
    static const std::wstring name = L"T" + Widen(kMainWindowName);
    return name;
}
const std::wstring& ApplicationClass() {
    static const std::wstring name = Widen(kApplicationClass);
    return name;
}
const std::wstring& Title() {
    static const std::wstring title = Widen(kTitle);
    return title;
}

// One of the system's icons (IDI_...), `size` pixels square.
UniqueIcon SystemIcon(WORD id, int size) {
    return UniqueIcon(static_cast<HICON>(::LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
}

// Text as wide as the font draws it.
int TextWidth(HDC dc, HFONT font, const wchar_t* text) {
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(::wcslen(text)), &size);
    ::SelectObject(dc, previous);
    return size.cx;
}

// The tray record's texts have fixed fields (the tip 127 characters, the
// balloon 255 and its title 63): a longer text ends in "…", never in half of
// a character that takes two.
template <size_t N>
void CopyTip(const std::wstring& tip, wchar_t (&field)[N]) {
    constexpr size_t kRoom = N - 1;
    std::wstring shown = tip;
    if (shown.size() > kRoom) {
        size_t keep = kRoom - 1;
        if (keep > 0 && IS_HIGH_SURROGATE(shown[keep - 1])) --keep;
        shown = shown.substr(0, keep) + L"\u2026";
    }
    std::fill(std::begin(field), std::end(field), L'\0');
    std::copy(shown.begin(), shown.end(), field);
}

// One line of plain text on its own background; a line wider than the
// control loses its middle to "…".
void DrawShortenedInTheMiddle(const DRAWITEMSTRUCT& item, const std::wstring& text) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ previousFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    const int room = area.right - area.left;
    auto width = [dc](const std::wstring& line) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Never half of a character that takes two.
    auto head = [&](size_t n) {
        if (n > 0 && n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;
        return text.substr(0, n);
    };
    auto tail = [&](size_t n) {
        size_t from = text.size() - n;
        if (from < text.size() && from > 0 && IS_LOW_SURROGATE(text[from])) ++from;
        return text.substr(from);
    };
    std::wstring shown = text;
    if (width(text) > room) {
        // The most characters, as many from each end, that fit around "…".
        size_t low = 0, high = text.size() / 2;
        while (low < high) {
            const size_t keep = (low + high + 1) / 2;
            if (width(head(keep) + L"\u2026" + tail(keep)) <= room) low = keep;
            else high = keep - 1;
        }
        shown = head(low) + L"\u2026" + tail(low);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &area,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_NOCLIP);
    ::SelectObject(dc, previousFont);
}

// "Pendências": every item reads whole in its row, wrapped to the list's
// width beside its mark (an alarm's or a notice's), never cut at the edge; a
// word wider than the row (a file's name with its folders) is broken where
// the row ends. The row's data says which mark it carries.
enum PendingMark : LPARAM { kNoMark = 0, kNoticeMark = 1, kAlarmMark = 2 };
constexpr int kRowMargin = 3, kMarkSize = 16, kMarkGap = 6;
constexpr UINT kRowTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
// A row of a list box that sizes each row is at most this high: some fifteen
// lines, far more than an item says (its quoted values are 100 characters at
// most).
constexpr int kTallestRow = 255;

// The room a row's text wraps in: the list's inside less the mark, with the
// vertical scroll bar counted out even while it is hidden, so that a row
// measured before the list grows long still fits once the bar shows.
RECT PendingTextArea(HWND list, const RECT& row) {
    RECT inside{};
    ::GetClientRect(list, &inside);
    int right = inside.right - kRowMargin;
    if ((::GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) == 0) right -= ::GetSystemMetrics(SM_CXVSCROLL);
    const int left = row.left + kRowMargin + kMarkSize + kMarkGap;
    return RECT{left, row.top + kRowMargin, std::max(left + 1, right), row.bottom - kRowMargin};
}

// How high the row of `text` must be for the whole text to read.
int PendingRowHeight(HWND list, HDC dc, const std::wstring& text) {
    RECT area = PendingTextArea(list, RECT{0, 0, 0, 0});
    area.bottom = area.top;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, kRowTextFormat | DT_CALCRECT);
    const int height = std::max<int>(area.bottom - area.top, kMarkSize) + 2 * kRowMargin;
    return std::min(height, kTallestRow);
}

void DrawPendingRow(const DRAWITEMSTRUCT& item, HICON mark) {
    if (item.itemID == static_cast<UINT>(-1) || !(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    HDC dc = item.hDC;
    ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_WINDOW));
    const auto length = ::SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    if (length == LB_ERR) return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(
        ::SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()))));
    if (mark)
        ::DrawIconEx(dc, item.rcItem.left + kRowMargin, item.rcItem.top + kRowMargin, mark, kMarkSize, kMarkSize, 0,
                     nullptr, DI_NORMAL);
    RECT area = PendingTextArea(item.hwndItem, item.rcItem);
    HGDIOBJ previousFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, kRowTextFormat);
    ::SelectObject(dc, previousFont);
    // A rule under each row keeps apart the items that wrap.
    RECT rule{item.rcItem.left, item.rcItem.bottom - 1, item.rcItem.right, item.rcItem.bottom};
    ::FillRect(dc, &rule, ::GetSysColorBrush(COLOR_BTNFACE));
}

// A group box draws its frame and caption only; its inside is left to the
// parent, which does not draw under its children. It fills the inside
// itself, around the rows that lie on it.
LRESULT CALLBACK GroupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_ERASEBKGND) {
        RECT area{};
        ::GetClientRect(window, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, ::GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    if (message == WM_NCDESTROY) CommonControls().RemoveWindowSubclass(window, &GroupBoxProcedure, 0);
    return CommonControls().DefSubclassProc(window, message, wParam, lParam);
}

UINT ToSystem(Icon icon) {
    switch (icon) {
    case Icon::Error: return MB_ICONERROR;
    case Icon::Warning: return MB_ICONWARNING;
    case Icon::Information: return MB_ICONINFORMATION;
    case Icon::Question: return MB_ICONQUESTION;
    case Icon::None: break;
    }
    return 0;
}

}   // namespace

MainWindow::MainWindow(WindowHandlers handlers) : handlers_(std::move(handlers)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    CommonControls().InitCommonControlsEx(&controls);
    RegisterWindowClass(MainClass(), &MainProcedure);
    RegisterWindowClass(ApplicationClass(), &ApplicationProcedure);
    bigIcon_ = DrawIcon(Image::Application, ::GetSystemMetrics(SM_CXICON));
    smallIcon_ = DrawIcon(Image::Application, ::GetSystemMetrics(SM_CXSMICON));
    alarmIcon_ = DrawIcon(Image::ApplicationAlarm, ::GetSystemMetrics(SM_CXSMICON));
    // The marks of the "Pendências" rows: the system's own warning and
    // information signs, as its message boxes show them.
    alarmMark_ = SystemIcon(32515, kMarkSize);    // IDI_WARNING
    noticeMark_ = SystemIcon(32516, kMarkSize);   // IDI_INFORMATION
    const Image images[] = {Image::Restart, Image::Reset, Image::Minimize};
    for (size_t i = 0; i < std::size(images); ++i) {
        buttonIcons_[i] = DrawIcon(images[i], 16);
        greyedButtonIcons_[i] = DrawIcon(images[i], 16, true);
    }
    font_ = MessageFont();
    boldFont_ = MessageFont(0, true);
    // Sent to every window when the shell's taskbar starts (again): the tray
    // icon must then be added anew.
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");

    // The application window: never drawn (no size), it carries the
    // program's taskbar button and is what another start looks for.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    application_ = ::CreateWindowExW(0, ApplicationClass().c_str(), Title().c_str(),
                                     WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                     screenWidth / 2, screenHeight / 2, 0, 0, nullptr, nullptr, Instance(), this);
    if (!application_)
        throw Error("cannot create the application window: " + platform::win32::SystemMessage(::GetLastError()));
    ::SendMessageW(application_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
    ::SendMessageW(application_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));

    // The main window, owned by the application window: a single fixed
    // border and only the close box.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::CreateWindowExW(WS_EX_CONTROLPARENT, MainClass().c_str(), Title().c_str(), style,
                      std::max(0, (screenWidth - width) / 2), std::max(0, (screenHeight - height) / 2), width, height,
                      application_, nullptr, Instance(), this);
    if (!window_) {
        const DWORD code = ::GetLastError();
        ::DestroyWindow(application_);
        throw Error("cannot create the main window: " + platform::win32::SystemMessage(code));
    }
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));

    menu_.Reset(::CreatePopupMenu());
    ::AppendMenuW(menu_.Get(), MF_STRING, kMenuOpen, Widen(kOpenCaption).c_str());
    ::AppendMenuW(menu_.Get(), MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu_.Get(), MF_STRING, kMenuExit, Widen(kExitCaption).c_str());

    tray_.cbSize = sizeof tray_;
    tray_.hWnd = window_;
    tray_.uID = 0;
    tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray_.uCallbackMessage = kTrayMessage;
    tray_.hIcon = smallIcon_.Get();
    CopyTip(Title(), tray_.szTip);
    AddTrayIcon();
}

MainWindow::~MainWindow() {
    // The main window first: its destruction takes the tray icon away.
    if (window_) ::DestroyWindow(window_);
    if (application_) ::DestroyWindow(application_);
}

void MainWindow::CreateControls() {
    auto make = [this](const wchar_t* cls, const std::string& text, DWORD style, RECT r, int id, HFONT font) {
        HWND control = ::CreateWindowExW(0, cls, Widen(text).c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, r.left, r.top,
                                         r.right - r.left, r.bottom - r.top, window_,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    auto at = [](int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; };

    HWND pages = make(WC_TABCONTROLW, "", WS_VISIBLE, at(0, 0, kClientWidth, kClientHeight), kPageControl, font_.Get());
    std::wstring tabCaption = Widen(kPageCaption);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = tabCaption.data();
    ::SendMessageW(pages, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
    std::wstring pendingCaption = Widen(kPendingPageCaption);
    tab.pszText = pendingCaption.data();
    ::SendMessageW(pages, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&tab));
    RECT page{0, 0, kClientWidth, kClientHeight};
    ::SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));

    HDC dc = ::GetDC(window_);
    const int left = page.left + 6, right = page.right - 6, width = right - left;
    int y = page.top + 4;
    constexpr int kLine = 16;
    auto rule = [&] {
        make(L"STATIC", "", WS_VISIBLE | SS_ETCHEDHORZ, at(left, y + 2, width, 2), -1, font_.Get());
        y += 8;
    };

    make(L"STATIC", kVersionCaption, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, at(left, y, width, kLine), kVersion,
         font_.Get());
    y += kLine + 2;
    rule();

    // The two groups side by side, each as wide as its longest caption and a
    // value of millions ask; what is left over is shared out. The counter
    // rows are drawn larger than the rest of the window so the numbers read
    // from a distance; the window's width is fixed, and with a wide system
    // font the longest captions ("Solicitações Inconsistentes =") would be
    // cut: narrower cuts of the same font are tried until both groups fit.
    constexpr int kRowHeight = 22, kGroupTop = 20, kInner = 8, kGap = 6;
    int valueWidth = 0, spare = 0;
    int captionWidth[2] = {0, 0}, need[2] = {0, 0};
    int naturalWidth = 0;
    for (int percent : {100, 94, 88, 82, 76, 70}) {
        rowFont_ = MessageFont(kCounterFontPixels, false, naturalWidth * percent / 100);
        if (naturalWidth == 0) {
            HGDIOBJ previous = ::SelectObject(dc, rowFont_.Get());
            TEXTMETRICW metrics{};
            ::GetTextMetricsW(dc, &metrics);
            ::SelectObject(dc, previous);
            naturalWidth = metrics.tmAveCharWidth;
        }
        valueWidth = TextWidth(dc, rowFont_.Get(), Widen(kWidestCount).c_str());
        captionWidth[0] = captionWidth[1] = 0;
        for (size_t i = 0; i < std::size(kCounterRows); ++i) {
            int& widest = captionWidth[i < kSuccessRows ? 0 : 1];
            widest = std::max(widest, TextWidth(dc, rowFont_.Get(), Widen(kCounterRows[i].caption).c_str()) + 2);
        }
        need[0] = captionWidth[0] + valueWidth + 2 * kInner + kGap;
        need[1] = captionWidth[1] + valueWidth + 2 * kInner + kGap;
        spare = width - kGap - need[0] - need[1];
        if (spare >= 0) break;
    }
    const int groupWidth[2] = {need[0] + spare / 2, width - kGap - need[0] - spare / 2};
    const int groupHeight = kGroupTop + static_cast<int>(kSuccessRows) * kRowHeight + kInner;
    int groupLeft = left;
    HWND groups[2] = {nullptr, nullptr};
    for (int g = 0; g < 2; ++g) {
        HWND group =
            make(L"BUTTON", g == 0 ? kSuccessGroupCaption : kProblemGroupCaption, WS_VISIBLE | BS_GROUPBOX,
                 at(groupLeft, y, groupWidth[g], groupHeight), g == 0 ? kSuccessGroup : kProblemGroup, boldFont_.Get());
        CommonControls().SetWindowSubclass(group, &GroupBoxProcedure, 0, 0);
        groups[g] = group;
        const size_t first = g == 0 ? 0 : kSuccessRows;
        const size_t last = g == 0 ? kSuccessRows : std::size(kCounterRows);
        for (size_t i = first; i < last; ++i) {
            const int rowTop = y + kGroupTop + static_cast<int>(i - first) * kRowHeight;
            const int captionLeft = groupLeft + kInner;
            const int valueLeft = captionLeft + captionWidth[g] + kGap;
            const int id = static_cast<int>(i);
            make(L"STATIC", kCounterRows[i].caption, WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                 at(captionLeft, rowTop, captionWidth[g], kRowHeight - 2), kFirstCounterCaption + id, rowFont_.Get());
            make(L"STATIC", kCounterPlaceholder, WS_VISIBLE | SS_RIGHT | SS_NOPREFIX,
                 at(valueLeft, rowTop, groupLeft + groupWidth[g] - kInner - valueLeft, kRowHeight - 2),
                 kFirstCounterValue + id, rowFont_.Get());
        }
        groupLeft += groupWidth[g] + kGap;
    }
    y += groupHeight + 2;
    rule();

    const int captionWidthFile = TextWidth(dc, font_.Get(), Widen(kReadingFileCaption).c_str()) + 2;
    make(L"STATIC", kReadingFileCaption, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, at(left, y, captionWidthFile, kLine),
         kFileCaption, font_.Get());
    // A long path is cut at the right; it never widens the fixed window.
    make(L"STATIC", "", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS,
         at(left + captionWidthFile + 4, y, width - captionWidthFile - 4, kLine), kFileName, font_.Get());
    y += kLine + 4;
    // What the monitor is doing, or why it stopped. Always there (empty when
    // there is nothing to say) so the rows below never move; a long line
    // leaves out its middle (drawn here, see WM_DRAWITEM), so that both the
    // reason and the file it names at its end stay readable.
    make(L"STATIC", "", WS_VISIBLE | SS_OWNERDRAW | SS_NOPREFIX, at(left, y, width, kLine), kStatus, font_.Get());
    y += kLine + 4;
    rule();

    constexpr int kButtonHeight = 30, kButtonGap = 8;
    const int buttonWidth = (width - 2 * kButtonGap) / 3;
    const std::pair<int, const char*> buttons[] = {
        {kRestartButton, kRestartCaption}, {kResetButton, kResetCaption}, {kMinimizeButton, kMinimizeCaption}};
    for (size_t i = 0; i < std::size(buttons); ++i)
        make(L"BUTTON", buttons[i].second, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
             at(left + static_cast<int>(i) * (buttonWidth + kButtonGap), y, buttonWidth, kButtonHeight),
             buttons[i].first, font_.Get());

    ::ReleaseDC(window_, dc);
    // Everything made so far but the page control is the page "Controle".
    for (HWND child = ::GetWindow(window_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (child != pages) controlPage_.push_back(child);
    // "Pendências": an item's line names the company, the document and what
    // it means, longer than the window is wide; each row is as high as its
    // text wrapped (drawn here, see WM_DRAWITEM).
    make(L"LISTBOX", "",
         WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOSEL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS,
         at(left, page.top + 4, width, page.bottom - page.top - 8), kPendingList, font_.Get());
    FillPendingList({});
    // Each control is created below the ones before it: the groups go under
    // the rows drawn on them, and the page control under everything on its
    // page, or they would hide them.
    for (HWND group : groups) ::SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(pages, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::AddTrayIcon() {
    if (!window_ || ended_) return;
    // The shell also announces itself when it did not lose the icon (a
    // change of the screen's scale): the icon that is still there is kept.
    trayShown_ = ::Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE ||
                 (trayShown_ && ::Shell_NotifyIconW(NIM_MODIFY, &tray_) != FALSE);
}

void MainWindow::UpdateTray() {
    tray_.hIcon = alarms_ > 0 ? alarmIcon_.Get() : smallIcon_.Get();
    CopyTip(Widen(TrayTip(statusLine_, alarms_)), tray_.szTip);
    if (trayShown_) ::Shell_NotifyIconW(NIM_MODIFY, &tray_);
}

void MainWindow::ShowPage(int index) {
    for (HWND control : controlPage_) ::ShowWindow(control, index == 0 ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(Control(kPendingList), index == 1 ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::FillPendingList(const std::vector<PendingLine>& lines) {
    HWND list = Control(kPendingList);
    if (!list) return;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    HDC dc = ::GetDC(list);
    HGDIOBJ previousFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    const std::vector<std::string> rows = PendingRows(lines);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::wstring text = Widen(rows[i]);
        const auto index = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (index < 0) continue;
        const LPARAM mark = lines.empty() ? kNoMark : lines[i].alarm ? kAlarmMark : kNoticeMark;
        ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), mark);
        ::SendMessageW(list, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), PendingRowHeight(list, dc, text));
    }
    ::SelectObject(dc, previousFont);
    ::ReleaseDC(list, dc);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::Show() {
    if (!window_) return;
    ::ShowWindow(application_, SW_SHOWNOACTIVATE);
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    ::UpdateWindow(window_);
}

int MainWindow::Run() {
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) throw Error("the message loop failed: " + platform::win32::SystemMessage(::GetLastError()));
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
    }
}

void MainWindow::SetTimerInterval(UINT milliseconds) {
    timerInterval_ = milliseconds;
    if (timerOn_ && window_) ::SetTimer(window_, kTimerId, timerInterval_, nullptr);
}

void MainWindow::pmnuiOpenClick() {
    if (!window_) return;
    ::ShowWindow(window_, ::IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window_);
    // The main window stays on screen, the taskbar button goes.
    ::ShowWindow(application_, SW_HIDE);
}

void MainWindow::BitBtn1Click() {
    if (window_) ::SendMessageW(window_, WM_CLOSE, 0, 0);
}

void MainWindow::Invoke(const std::function<void()>& handler) {
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        if (!escaped_) escaped_ = std::current_exception();
    }
}

void MainWindow::PopUpMenu() {
    // The menu must belong to the foreground window, or it would not close
    // when the user clicks elsewhere; the null message afterwards lets the
    // next click on the tray icon open it again.
    HWND window = window_;
    ::SetForegroundWindow(window);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu_.Get(), TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    // A tick dispatched while the menu was open may have ended the program.
    if (window_) ::PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT CALLBACK MainWindow::MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = OwnerOf<MainWindow>(window, message, lParam);
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    if (message == WM_NCDESTROY) {
        self->window_ = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    const LRESULT result = self->OnMessage(message, wParam, lParam);
    // Every tray message goes on to the default processing as well.
    if (message == kTrayMessage) return ::DefWindowProcW(window, message, wParam, lParam);
    return result;
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = window_;
    switch (message) {
    case WM_CREATE: CreateControls(); return 0;
    case kTrayMessage:
        // Only the double click and the right button's press do something;
        // single clicks, the release and moves do nothing.
        if (lParam == WM_LBUTTONDBLCLK) pmnuiOpenClick();
        else if (lParam == WM_RBUTTONDOWN) PopUpMenu();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (lParam == 0 && HIWORD(wParam) == 0) {   // the tray menu
            if (id == kMenuOpen) pmnuiOpenClick();
            else if (id == kMenuExit) Invoke(handlers_.exit);
            return 0;
        }
        if (HIWORD(wParam) != BN_CLICKED) break;
        if (id == kRestartButton) Invoke(handlers_.restart);
        else if (id == kResetButton) Invoke(handlers_.zero);
        else if (id == kMinimizeButton) BitBtn1Click();
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTimerId && timerOn_) Invoke(handlers_.tick);
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.idFrom != static_cast<UINT_PTR>(kPageControl) || header.code != static_cast<UINT>(TCN_SELCHANGE))
            break;
        ShowPage(static_cast<int>(::SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0)));
        return 0;
    }
    case WM_CLOSE:
        // The window is never closed, only put away; on the way out it must
        // not come back as a minimised window.
        if (ended_) return 0;
        if (TrayAvailable()) {
            ::ShowWindow(window, SW_HIDE);
        } else {
            // No notification area to come back from: the taskbar button
            // (the application window, minimised) brings it back.
            ::ShowWindow(window, SW_HIDE);
            ::ShowWindow(application_, SW_SHOWMINNOACTIVE);
        }
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_STATIC && item.CtlID == static_cast<UINT>(kStatus)) {
            DrawShortenedInTheMiddle(item, status_);
            return TRUE;
        }
        if (item.CtlType == ODT_LISTBOX && item.CtlID == static_cast<UINT>(kPendingList)) {
            const LRESULT mark = ::SendMessageW(item.hwndItem, LB_GETITEMDATA, item.itemID, 0);
            DrawPendingRow(item, mark == kAlarmMark    ? alarmMark_.Get()
                                 : mark == kNoticeMark ? noticeMark_.Get()
                                                       : nullptr);
            return TRUE;
        }
        const int index = static_cast<int>(item.CtlID) - kRestartButton;
        if (item.CtlType != ODT_BUTTON || index < 0 || index > 2) break;
        DrawImageButton(item, buttonIcons_[index].Get(), greyedButtonIcons_[index].Get());
        return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DESTROY:
        ::KillTimer(window, kTimerId);
        timerOn_ = false;
        if (trayShown_) ::Shell_NotifyIconW(NIM_DELETE, &tray_);
        trayShown_ = false;
        return 0;
    default:
        if (taskbarCreated_ != 0 && message == taskbarCreated_) {
            AddTrayIcon();
            return 0;
        }
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = OwnerOf<MainWindow>(window, message, lParam);
    if (self && message == WM_NCDESTROY) {
        self->application_ = nullptr;
    } else if (self && message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
        // The taskbar button of a window put away without a tray icon.
        self->pmnuiOpenClick();
        return 0;
    } else if (self && message == WM_CLOSE) {
        // Closing the taskbar button puts the window away like its close box.
        self->BitBtn1Click();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// ---- UserInterface ----

void MainWindow::ShowMessage(const std::string& title, const std::string& text, Icon icon) {
    // Over the window while it is on screen; on its own, in front and
    // blocking every window of the program, while it sits in the tray.
    const bool over = window_ && ::IsWindowVisible(window_) && !::IsIconic(window_);
    ::MessageBoxW(over ? window_ : nullptr, Widen(text).c_str(), Widen(title).c_str(),
                  MB_OK | ToSystem(icon) | MB_SETFOREGROUND | (over ? 0 : MB_TASKMODAL));
}

bool MainWindow::AskYesNo(const std::string& text) {
    // "Yes" shows a file that came from the share: only a deliberate choice
    // may do that, never Enter or a key pressed while the box pops up.
    const bool over = window_ && ::IsWindowVisible(window_) && !::IsIconic(window_);
    return ::MessageBoxW(over ? window_ : nullptr, Widen(text).c_str(), Title().c_str(),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND | (over ? 0 : MB_TASKMODAL)) ==
           IDYES;
}

namespace {

// A message box is a dialog of the thread that opened it: every one of this
// thread's is one of ours. Ended as if No was pressed.
BOOL CALLBACK EndOwnDialog(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (::GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") ::EndDialog(window, IDNO);
    return TRUE;
}

}   // namespace

void MainWindow::CloseBoxes() { ::EnumThreadWindows(::GetCurrentThreadId(), EndOwnDialog, 0); }

void MainWindow::Pump() {
    DispatchWaitingMessages();
    if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
}

void MainWindow::Wait(std::chrono::milliseconds duration) {
    // The wait before a result is read again lasts seconds: the window keeps
    // painting and answering its buttons and tray menu meanwhile. Once the
    // program is asked to end there is nothing left to wait for.
    using Clock = std::chrono::steady_clock;
    if (duration.count() <= 0) return;
    const Clock::time_point deadline = Clock::now() + duration;
    for (;;) {
        if (!DispatchWaitingMessages()) break;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
}

void MainWindow::SetTimerEnabled(bool on) {
    // Switching on a running timer must not start its interval again.
    if (on == timerOn_ || !window_) return;
    if (on) timerOn_ = ::SetTimer(window_, kTimerId, timerInterval_, nullptr) != 0;
    else {
        ::KillTimer(window_, kTimerId);
        timerOn_ = false;
    }
}

void MainWindow::SetText(int id, const std::string& text, bool paintNow) {
    HWND control = Control(id);
    if (!control) return;
    ::SetWindowTextW(control, Widen(text).c_str());
    if (paintNow) ::UpdateWindow(control);
}

void MainWindow::MostraArquivo(const std::string& name) {
    // Drawn now: the thread stays busy with the file until it is done.
    SetText(kFileName, name, true);
}

void MainWindow::ShowCounters(const Contadores& counters) {
    for (size_t i = 0; i < std::size(kCounterRows); ++i)
        SetText(kFirstCounterValue + static_cast<int>(i), platform::FormatThousands(counters.*kCounterRows[i].value),
                false);
}

void MainWindow::ShowVersion(const std::string& text) { SetText(kVersion, text, true); }

void MainWindow::ShowStatus(const std::string& line) {
    status_ = Widen(line);
    // Drawn now: a stop line must show even if the thread is busy next.
    SetText(kStatus, line, true);
    statusLine_ = line;
    UpdateTray();
}

void MainWindow::ShowPending(const std::vector<PendingLine>& lines, int alarms) {
    FillPendingList(lines);
    alarms_ = alarms;
    UpdateTray();
}

void MainWindow::AnnounceAlarm(const std::string& text) {
    // Shown once: the flag goes with this one call, so later changes of the
    // icon or the tip do not show the balloon again.
    CopyTip(Widen(kAlarmBalloonTitle), tray_.szInfoTitle);
    CopyTip(Widen(text), tray_.szInfo);
    tray_.dwInfoFlags = NIIF_WARNING;
    tray_.uFlags |= NIF_INFO;
    if (trayShown_) ::Shell_NotifyIconW(NIM_MODIFY, &tray_);
    tray_.uFlags &= ~static_cast<UINT>(NIF_INFO);
}

void MainWindow::MostraMensagem(const std::string& text, bool confirm, bool autoClose) {
    notices_.Show(text, confirm, autoClose);
}

void MainWindow::ShowFileText(const std::string& title, const std::string& text) { FileViewer::Open(title, text); }

void MainWindow::CloseAndQuit() {
    if (ended_) return;
    ended_ = true;
    SetTimerEnabled(false);
    // Destroying the main window takes the tray icon away; without the
    // application window another start no longer finds this one.
    if (window_) ::DestroyWindow(window_);
    if (application_) ::DestroyWindow(application_);
    ::PostQuitMessage(0);
}

}   // namespace velmora::app
