#pragma once
// What the window tests share: the one QApplication of the test program, and
// a watcher that answers the modal boxes the window opens (offscreen nobody
// else would, and the box would block the test for ever).
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace velmora::test {

struct SeenBox {
    std::string title;
    std::string text;
    QMessageBox::Icon icon;
    Qt::TextFormat format;
    QMessageBox::StandardButton defaultButton;
};

// While it lives, every modal message box that opens is recorded and answered
// with `answer` a moment later.
class ModalAnswerer {
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // Answers by pressing `key` where the box has its keyboard focus, as a
    // user typing on when the box pops up would.
    static std::unique_ptr<ModalAnswerer> PressingKey(Qt::Key key) {
        auto answerer = std::make_unique<ModalAnswerer>();
        answerer->key_ = key;
        return answerer;
    }
    std::vector<SeenBox> seen;
    bool keyIgnored = false;

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Boxes are often made in the same place on the stack one after the
        // other, so each is marked rather than remembered by address.
        if (!box || box->property("velmoraAnswered").toBool()) return;
        box->setProperty("velmoraAnswered", true);
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(), box->textFormat(),
                        box->standardButton(box->defaultButton())});
        if (key_ != Qt::Key_unknown) {
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, key_, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key_, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
            // A key the box does not act on would leave it waiting for ever.
            if (box->isVisible()) {
                keyIgnored = true;
                box->reject();
            }
            return;
        }
        if (QAbstractButton* button = box->button(answer_)) button->click();
        else box->reject();
    }
    QMessageBox::StandardButton answer_;
    Qt::Key key_ = Qt::Key_unknown;
    QTimer timer_;
};

// Runs the event loop until `done` holds or `timeoutMs` passed; true if done.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}   // namespace velmora::test
