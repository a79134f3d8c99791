#pragma once
// The monitor's own viewer on Qt: a file of the share shown as text,
// read-only, in a window of its own beside the main window. Nothing outside
// the monitor is started to show a file.
#include <string>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace velmora::app {

class FileViewer : public QWidget {
    Q_OBJECT
public:
    // `title` names the file; `text` is what platform::ViewerText made of
    // its start. The window frees itself when it is closed.
    FileViewer(const std::string& title, const std::string& text);

    QPlainTextEdit* memTexto;
    QPushButton* btnFechar;
};

}   // namespace velmora::app
