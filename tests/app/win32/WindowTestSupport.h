#pragma once
// What the window tests share: texts read back from real windows, waiting
// with the windows answering, and a helper thread that finds the message box
// the test thread is blocked in, writes down what it shows and answers it.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/Drawing.h"

namespace velmora::test {

inline std::string Text(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return platform::win32::Narrow(text);
}

inline std::string ClassOf(HWND window) {
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    return platform::win32::Narrow(name);
}

// Dispatches this thread's messages until `done` holds; false if it did not
// within a time far beyond what any step here takes.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        app::DispatchWaitingMessages();
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

// Leaves the thread's queue empty, a quit request included, so that nothing
// of one test reaches the next.
inline void DrainQueue() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// A message box as the user saw it.
struct SeenBox {
    std::string caption;
    std::vector<std::string> texts;   // the visible static texts
    HICON icon = nullptr;             // the icon shown, if any
    int defaultButton = 0;            // the button Enter presses
    int focused = 0;                  // the button Space presses
    HWND owner = nullptr;
};

// Answers, from a thread of its own, the next `count` message boxes of this
// process with `answer` (IDOK, IDYES, IDNO). `before` runs on that thread
// before each answer (to wait for something to happen meanwhile).
class BoxAnswerer {
public:
    explicit BoxAnswerer(int answer, int count = 1, std::function<void()> before = {})
        : answer_(answer), thread_([this, count, before = std::move(before)] {
              for (int i = 0; i < count && !stop_; ++i) {
                  HWND box = WaitForBox();
                  if (!box) return;
                  Record(box);
                  if (before) before();
                  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), 0);
                  // Gone before the next one is looked for.
                  while (!stop_ && ::IsWindow(box)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~BoxAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<SeenBox> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId() && ClassOf(window) == "#32770" && ::IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    HWND WaitForBox() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            HWND found = nullptr;
            ::EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&found));
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return nullptr;
    }
    void Record(HWND box) {
        // The box fills itself in while it starts: give it the moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SeenBox seen;
        seen.caption = Text(box);
        seen.owner = ::GetWindow(box, GW_OWNER);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &thread) && thread.hwndFocus)
            seen.focused = ::GetDlgCtrlID(thread.hwndFocus);
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const LONG style = ::GetWindowLongW(child, GWL_STYLE);
            if (ClassOf(child) == "Button" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultButton = ::GetDlgCtrlID(child);
            if (ClassOf(child) != "Static" || !::IsWindowVisible(child)) continue;
            if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            else if (std::string text = Text(child); !text.empty()) seen.texts.push_back(text);
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(seen);
    }

    int answer_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenBox> seen_;
    std::thread thread_;
};

}   // namespace velmora::test
