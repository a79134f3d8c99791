#pragma once
// The generic notice window on Qt: a notice (the text alone) or a
// confirmation whose "OK" stays disabled until "Estou ciente destas
// informações." is ticked. The update check shows the notice and lets it
// close itself.
#include <chrono>
#include <functional>
#include <string>
#include <QPointer>
#include <QWidget>

#include "app/common/NoticeWindows.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace velmora::app {

class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    NoticeWindow();

    QLabel* lblMensagem;
    QCheckBox* ckbConcordo;
    QFrame* Panel1;
    QPushButton* btnOk;

    void ckbConcordoClick();
    void btnOkClick();
    // Closed (FormClose): no longer the one shown, freed once pending
    // events are done.
    bool Closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;   // FormClose
    void resizeEvent(QResizeEvent* event) override;

private:
    bool closed_ = false;
};

// The notice windows of one main window, drawn with Qt.
class Notices : public NoticeWindows {
public:
    ~Notices() override;
    void Show(const std::string& text, bool confirm, bool autoClose) override;
    // The one shown; null once it closes.
    NoticeWindow* Current() const;

private:
    QPointer<NoticeWindow> current_;
};

}   // namespace velmora::app
