#include "app/win32/NoticeWindow.h"

#include "app/common/Texts.h"
#include "platform/Error.h"
#include "platform/MessageIcon.h"
#include "maintenance/AvisoDoSistema.h"

namespace velmora::app {

namespace {

using platform::win32::Widen;

// Sent to itself on closing: the window goes once the messages that were
// waiting before it have been dispatched.
constexpr UINT kRelease = WM_APP + 1;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// Registered as the form's name with a "T" in front.
const std::wstring& ClassName() {
    static const std::wstring name = L"T" + Widen(kNoticeWindowName);
    return name;
}

}   // namespace

NoticeWindow::NoticeWindow(Notices& owner) : owner_(&owner) {
    RegisterWindowClass(ClassName(), &NoticeWindow::Procedure);
    font_ = PointFont(Widen(kNoticeFont).c_str(), kNoticeFontPoints);
    tick_ = DrawIcon(Image::Tick, 16);
    greyedTick_ = DrawIcon(Image::Tick, 16, true);

    // A fixed dialog frame with a caption and no buttons in it, at the top
    // left of the screen.
    ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, ClassName().c_str(), Widen(kAvisoDoSistema).c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN, 0, 0, kNoticeWidth, kConfirmHeight, nullptr, nullptr,
                      Instance(), this);
    if (!window_) throw Error("cannot create the notice window: " + platform::win32::SystemMessage(::GetLastError()));

    auto make = [this](const wchar_t* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id) {
        HWND control =
            ::CreateWindowExW(0, cls, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h,
                              window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        return control;
    };
    make(L"STATIC", kNoticePlaceholder, SS_LEFT | SS_NOPREFIX, kMessageLabel.left, kMessageLabel.top,
         kMessageLabel.width, kMessageLabel.height, kMessage);
    make(L"BUTTON", kAgreeCaption, BS_AUTOCHECKBOX | WS_TABSTOP, kAgreeBox.left, kAgreeBox.top, kAgreeBox.width,
         kAgreeBox.height, kAgree);
    // Panel1 is docked at the bottom; "OK" lies on it.
    RECT client{};
    ::GetClientRect(window_, &client);
    const int panelTop = client.bottom - kPanelHeight;
    HWND panel = make(L"STATIC", "", SS_LEFT, 0, panelTop, client.right, kPanelHeight, kPanel);
    HWND ok = make(L"BUTTON", kOkCaption, BS_OWNERDRAW | WS_TABSTOP | WS_DISABLED, kOkBox.left, panelTop + kOkBox.top,
                   kOkBox.width, kOkBox.height, kOk);
    ::SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    (void)ok;
}

NoticeWindow::~NoticeWindow() {
    if (owner_ && owner_->current_ == this) owner_->current_ = nullptr;
}

void NoticeWindow::Close() {
    if (owner_ && owner_->current_ == this) owner_->current_ = nullptr;
    if (closing_) return;
    closing_ = true;
    ::ShowWindow(window_, SW_HIDE);
    ::PostMessageW(window_, kRelease, 0, 0);
}

LRESULT CALLBACK NoticeWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = OwnerOf<NoticeWindow>(window, message, lParam);
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    if (message == WM_NCDESTROY) {
        // The window frees itself (the close action "free").
        delete self;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT NoticeWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        if (LOWORD(wParam) == kAgree) {
            // ckbConcordoClick: "OK" exactly while the box is ticked.
            ::EnableWindow(Control(kOk), ::SendMessageW(Control(kAgree), BM_GETCHECK, 0, 0) == BST_CHECKED);
        } else if (LOWORD(wParam) == kOk) {
            Close();   // btnOkClick
        }
        return 0;
    case WM_CLOSE: Close(); return 0;
    case kRelease: ::DestroyWindow(window_); return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID != static_cast<UINT>(kOk)) break;
        DrawImageButton(item, tick_.Get(), greyedTick_.Get());
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    default: break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

Notices::~Notices() {
    // A notice still on screen stays until the program ends; it no longer
    // reports to this owner.
    if (current_) current_->owner_ = nullptr;
}

void Notices::Show(const std::string& text, bool confirm, bool autoClose) {
    // One at a time: a notice still on screen gives way to the new one.
    if (current_) current_->Close();
    auto* form = new NoticeWindow(*this);
    current_ = form;
    HWND window = form->Handle();
    ::ShowWindow(window, SW_SHOWNOACTIVATE);

    for (int id : {NoticeWindow::kPanel, NoticeWindow::kAgree, NoticeWindow::kOk})
        ::ShowWindow(form->Control(id), confirm ? SW_SHOW : SW_HIDE);
    ::SetWindowPos(window, nullptr, 0, 0, kNoticeWidth, confirm ? kConfirmHeight : kNoticeHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // Panel1 and "OK" stay docked at the bottom of what the size leaves.
    RECT client{};
    ::GetClientRect(window, &client);
    const int panelTop = client.bottom - kPanelHeight;
    ::SetWindowPos(form->Control(NoticeWindow::kPanel), nullptr, 0, panelTop, client.right, kPanelHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(form->Control(NoticeWindow::kOk), nullptr, kOkBox.left, panelTop + kOkBox.top, 0, 0,
                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    HWND label = form->Control(NoticeWindow::kMessage);
    ::SetWindowTextW(label, Widen(text).c_str());
    ::UpdateWindow(label);

    // Painted before the thread goes to sleep.
    DispatchWaitingMessages();

    if (autoClose) {
        WaitBeforeClosing();
        // Whatever ran meanwhile may have closed it already.
        if (current_ == form) form->Close();
    }
}

}   // namespace velmora::app
