#pragma once
// The generic notice window on Windows: a notice (the text alone) or a
// confirmation whose "OK" stays disabled until "Estou ciente destas
// informações." is ticked. The update check shows the notice and lets it
// close itself.
#include <chrono>
#include <functional>
#include <string>

#include "app/win32/Drawing.h"

namespace velmora::app {

class Notices;

class NoticeWindow {
public:
    // The controls' ids (GetDlgItem on Handle()).
    enum ControlId : int {
        kMessage = 1,   // lblMensagem
        kAgree,         // ckbConcordo
        kPanel,         // Panel1
        kOk,            // btnOk
    };

    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    HWND Handle() const { return window_; }
    HWND Control(int id) const { return ::GetDlgItem(window_, id); }
    // FormClose: hidden now and no longer the one shown; destroyed once the
    // messages waiting before it have been dispatched.
    void Close();

private:
    explicit NoticeWindow(Notices& owner);
    ~NoticeWindow();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    friend class Notices;

    Notices* owner_;   // null once the owner is gone
    HWND window_ = nullptr;
    UniqueFont font_;
    UniqueIcon tick_, greyedTick_;
    bool closing_ = false;
};

// The notice windows of one main window (MostraMensagem): one shown at a time.
class Notices {
public:
    Notices() = default;
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;
    ~Notices();

    // Shows the window without waiting for the user; a notice still on
    // screen gives way to it. With autoClose the thread blocks for
    // kNoticeAutoClose after the window is painted, then closes it.
    void Show(const std::string& text, bool confirm, bool autoClose);
    // The one shown; null once it closes.
    NoticeWindow* Current() const { return current_; }
    // The blocking wait of autoClose; tests put a recorder in its place
    // (nullptr restores the real sleep).
    void SetSleep(std::function<void(std::chrono::milliseconds)> sleep) { sleep_ = std::move(sleep); }

private:
    friend class NoticeWindow;
    NoticeWindow* current_ = nullptr;
    std::function<void(std::chrono::milliseconds)> sleep_;
};

}   // namespace velmora::app
