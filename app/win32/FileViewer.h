#pragma once
// The monitor's own viewer on Windows: a file of the share shown as text,
// read-only, in a window of its own beside the main window. Nothing outside
// the monitor (Notepad, the shell) is started to show a file.
#include <string>

#include "app/win32/Drawing.h"

namespace velmora::app {

class FileViewer {
public:
    // The controls' ids (GetDlgItem on the window).
    enum ControlId : int {
        kText = 1,   // memTexto, a read-only edit control
        kClose,      // btnFechar
    };

    // Shows a viewer: `title` names the file, `text` is what
    // platform::ViewerText made of its start. The window frees itself when
    // it is closed; its handle.
    static HWND Open(const std::string& title, const std::string& text);

    FileViewer(const FileViewer&) = delete;
    FileViewer& operator=(const FileViewer&) = delete;

private:
    FileViewer() = default;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();

    HWND window_ = nullptr;
    UniqueFont font_, buttonFont_;
};

}   // namespace velmora::app
