#pragma once
// The generic message window on Windows: a notice (the text alone) or a
// confirmation whose "OK" stays disabled until "Estou ciente destas
// informações." is ticked. The update check shows the notice and lets it
// close itself.
#include <chrono>
#include <functional>
#include <string>

#include "app/win32/Drawing.h"

namespace velmora::app {

class NoticeWindow {
public:
    static constexpr const wchar_t* kClass = L"TfrmMensagemConfirmarGenerica";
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
    // FormClose: hidden now and no longer the one instance; destroyed once
    // the messages waiting before it have been dispatched.
    void Close();

private:
    NoticeWindow();
    ~NoticeWindow();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    friend void ShowNotice(const std::string& text, bool confirm, bool autoClose);

    HWND window_ = nullptr;
    UniqueFont font_;
    UniqueIcon tick_, greyedTick_;
    bool closing_ = false;
};

// The one window shown at a time; null once it closes.
NoticeWindow* CurrentNoticeWindow();

// Shows the window without waiting for the user. With autoClose the thread
// blocks for 5000 ms after the window is painted, then closes it.
void ShowNotice(const std::string& text, bool confirm, bool autoClose);

// The blocking wait of autoClose; tests put a recorder in its place
// (nullptr restores the real sleep).
void SetNoticeSleep(std::function<void(std::chrono::milliseconds)> sleep);

}   // namespace velmora::app
