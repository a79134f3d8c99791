#pragma once
// The generic notice window on Windows: a notice (the text alone) or a
// confirmation whose "OK" stays disabled until "Estou ciente destas
// informações." is ticked. The update check shows the notice and lets it
// close itself.
#include <chrono>
#include <functional>
#include <string>

#include "app/common/NoticeWindows.h"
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

// The notice windows of one main window, drawn with Win32; a notice still
// on screen gives way to the next.
class Notices : public NoticeWindows {
public:
    ~Notices() override;
    void Show(const std::string& text, bool confirm, bool autoClose) override;
    // The one shown; null once it closes.
    NoticeWindow* Current() const { return current_; }

private:
    friend class NoticeWindow;
    NoticeWindow* current_ = nullptr;
};

}   // namespace velmora::app
