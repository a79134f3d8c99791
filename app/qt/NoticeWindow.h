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

// The notice windows of one main window (MostraMensagem): one shown at a time.
class Notices {
public:
    Notices() = default;
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;
    ~Notices();

    // Shows the window without waiting for the user. With autoClose the
    // thread blocks for kNoticeAutoClose after the window is painted, then
    // closes it.
    void Show(const std::string& text, bool confirm, bool autoClose);
    // The one shown; null once it closes.
    NoticeWindow* Current() const;
    // The blocking wait of autoClose; tests put a recorder in its place
    // (nullptr restores the real sleep).
    void SetSleep(std::function<void(std::chrono::milliseconds)> sleep) { sleep_ = std::move(sleep); }

private:
    QPointer<NoticeWindow> current_;
    std::function<void(std::chrono::milliseconds)> sleep_;
};

}   // namespace velmora::app
