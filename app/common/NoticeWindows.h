#pragma once
// The generic notice windows of one main window (MostraMensagem), as both
// toolkits show them: one at a time, the text alone or a confirmation, and
// with autoClose a blocking wait of kNoticeAutoClose with the notice painted
// on screen and nothing else of the program running, after which it closes.
// app/qt and app/win32 each draw the window (Notices); tests put a recorder
// in the sleep's place.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/common/Texts.h"

namespace velmora::app {

class NoticeWindows {
public:
    NoticeWindows() = default;
    NoticeWindows(const NoticeWindows&) = delete;
    NoticeWindows& operator=(const NoticeWindows&) = delete;
    virtual ~NoticeWindows() = default;

    // Shows the window without waiting for the user, unless autoClose.
    virtual void Show(const std::string& text, bool confirm, bool autoClose) = 0;
    // nullptr restores the real sleep.
    void SetSleep(std::function<void(std::chrono::milliseconds)> sleep) { sleep_ = std::move(sleep); }

protected:
    void WaitBeforeClosing() const {
        if (sleep_) sleep_(kNoticeAutoClose);
        else std::this_thread::sleep_for(kNoticeAutoClose);
    }

private:
    std::function<void(std::chrono::milliseconds)> sleep_;
};

}   // namespace velmora::app
