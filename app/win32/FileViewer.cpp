/*
 * Opens a read-only text viewer that is not owned by the main window. The viewer's object is
 * created with the window, kept in the window's user data, and deleted at WM_NCDESTROY. Closing
 * the window by its button or by WM_CLOSE destroys it, and the object then frees itself. Layout
 * places the edit control and the button again whenever the size changes.
 */
#include "app/win32/FileViewer.h"

#include "app/common/Texts.h"
#include "platform/Error.h"

namespace velmora::app {

namespace {

using platform::win32::Widen;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// Registered as the form's name with a "T" in front.
const std::wstring& ClassName() {
    // Built once on first use and shared by every viewer.
    static const std::wstring name = L"T" + Widen(kViewerWindowName);
    return name;
}

// The edit control breaks lines at CR LF only.
std::wstring WithCrLf(const std::string& text) {
    // Each LF becomes CR LF, so "a\nb" turns into "a\r\nb"; the reserve leaves a sixteenth extra
    // for the added characters.
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    return Widen(lines);
}

constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}   // namespace

HWND FileViewer::Open(const std::string& title, const std::string& text) {
    // After the first viewer the class already exists and this call returns at once.
    RegisterWindowClass(ClassName(), &FileViewer::Procedure);
    auto* viewer = new FileViewer;
    // The fonts are owned by the viewer object and live as long as its window.
    viewer->font_ = PointFont(Widen(kViewerFont).c_str(), kViewerFontPoints);
    viewer->buttonFont_ = PointFont(Widen(kNoticeFont).c_str(), kNoticeFontPoints);
    // Owned by nobody: it stays on screen while the main window sits in the
    // notification area, and has a button of its own on the task bar.
    ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, ClassName().c_str(), Widen(title).c_str(),
                      WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, kViewerWidth, kViewerHeight,
                      nullptr, nullptr, Instance(), viewer);
    // Procedure fills in window_ at WM_NCCREATE, so it stays null when creation did not get that
    // far.
    if (!viewer->window_) {
        delete viewer;
        throw Error("cannot create the viewer window: " + platform::win32::SystemMessage(::GetLastError()));
    }
    HWND window = viewer->window_;
    // Controls start with zero size until Layout runs. The id passed as the menu handle is the
    // child id that GetDlgItem looks up, and only EDIT gets a sunken edge.
    auto make = [&](const wchar_t* cls, const std::wstring& caption, DWORD style, int id, HFONT font) {
        HWND control = ::CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, caption.c_str(),
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, window,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    HWND edit =
        make(L"EDIT", L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
             kText, viewer->font_.Get());
    // The limit is the edit control's for typing; the whole start is set.
    ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    ::SetWindowTextW(edit, WithCrLf(text).c_str());
    HWND close = make(L"BUTTON", Widen(kCloseCaption), BS_DEFPUSHBUTTON, kClose, viewer->buttonFont_.Get());
    // WM_SIZE during CreateWindowExW came before any control existed, so the first real layout
    // happens here.
    viewer->Layout();
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetFocus(close);
    return window;
}

void FileViewer::Layout() {
    RECT client{};
    ::GetClientRect(window_, &client);
    // For a 400 x 300 client area the button's top is 300 - 8 - 25 = 267. The text then fills 8,8
    // to 392,259, and Close sits at 317,267.
    const int buttonTop = client.bottom - kMargin - kButtonHeight;
    ::MoveWindow(::GetDlgItem(window_, kText), kMargin, kMargin, client.right - 2 * kMargin, buttonTop - 2 * kMargin,
                 TRUE);
    ::MoveWindow(::GetDlgItem(window_, kClose), client.right - kMargin - kButtonWidth, buttonTop, kButtonWidth,
                 kButtonHeight, TRUE);
}

LRESULT CALLBACK FileViewer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = OwnerOf<FileViewer>(window, message, lParam);
    // Messages sent before WM_NCCREATE have no owner yet and get default handling.
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    // The handle is still valid for the default processing after the object is gone.
    if (message == WM_NCDESTROY) {
        delete self;   // the window frees itself when it is closed
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT FileViewer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: Layout(); return 0;
    case WM_COMMAND:
        // Only a click on Close ends the viewer; other commands go on to default processing.
        if (LOWORD(wParam) == kClose && HIWORD(wParam) == BN_CLICKED) {
            ::DestroyWindow(window_);
            return 0;
        }
        break;
    // The title bar's close box and Alt+F4 also destroy the window, which leads to WM_NCDESTROY
    // and frees the object.
    case WM_CLOSE: ::DestroyWindow(window_); return 0;
    default: break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

}   // namespace velmora::app
