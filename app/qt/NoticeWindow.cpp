/*
 * Builds a fixed-size dialog holding a word-wrapped message label, an agreement check box and an
 * OK button on a panel docked at the bottom. Notices::Show makes a new window per call, tracks the
 * newest through a QPointer, and hides the check box and the panel for a plain notice. OK enables
 * only while the box is ticked, and OK closes the window. Closing marks the window as closed and
 * lets Qt delete it later.
 */
#include "app/qt/NoticeWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/common/Texts.h"
#include "app/qt/Icons.h"
#include "platform/MessageIcon.h"
#include "maintenance/AvisoDoSistema.h"

namespace velmora::app {

namespace {

QRect At(const Box& box) { return QRect(box.left, box.top, box.width, box.height); }

}   // namespace

// CustomizeWindowHint switches off Qt's default title-bar hints, so only the title bar that
// WindowTitleHint asks for is drawn.
NoticeWindow::NoticeWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(kNoticeWindowName);
    setWindowTitle(QString::fromUtf8(kAvisoDoSistema));
    setAttribute(Qt::WA_DeleteOnClose);   // closing frees the window
    setFont(QFont(kNoticeFont, kNoticeFontPoints));
    // Starts at the confirmation height; Show sets the final height for the kind of notice.
    setFixedSize(kNoticeWidth, kConfirmHeight);
    move(0, 0);

    lblMensagem = new QLabel(QString::fromUtf8(kNoticePlaceholder), this);
    lblMensagem->setObjectName("lblMensagem");
    lblMensagem->setGeometry(At(kMessageLabel));
    lblMensagem->setWordWrap(true);
    lblMensagem->setTextFormat(Qt::PlainText);
    lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ckbConcordo = new QCheckBox(QString::fromUtf8(kAgreeCaption), this);
    ckbConcordo->setObjectName("ckbConcordo");
    ckbConcordo->setGeometry(At(kAgreeBox));

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);

    btnOk = new QPushButton(QString::fromUtf8(kOkCaption), Panel1);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(At(kOkBox));
    btnOk->setIcon(IconOf(Image::Tick));
    btnOk->setIconSize(QSize(16, 16));
    // Enabled only by ckbConcordoClick while the box is ticked.
    btnOk->setEnabled(false);

    setTabOrder(ckbConcordo, btnOk);
    ckbConcordo->setFocus();

    // clicked fires on the user's click only, not on a setChecked from code.
    connect(ckbConcordo, &QCheckBox::clicked, this, &NoticeWindow::ckbConcordoClick);
    connect(btnOk, &QPushButton::clicked, this, &NoticeWindow::btnOkClick);
}

void NoticeWindow::ckbConcordoClick() { btnOk->setEnabled(ckbConcordo->isChecked()); }

void NoticeWindow::btnOkClick() { close(); }

void NoticeWindow::closeEvent(QCloseEvent* event) {
    // The window itself goes once pending events are done (WA_DeleteOnClose);
    // nobody may reach it as the one shown from now on.
    closed_ = true;
    event->accept();
}

void NoticeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Also runs when Show changes the fixed height, so the panel follows the new bottom edge.
    Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);   // docked at the bottom
}

Notices::~Notices() { delete current_.data(); }

// The QPointer turns null once the window is deleted; Closed covers the time between close and
// that deferred deletion.
NoticeWindow* Notices::Current() const { return current_ && !current_->Closed() ? current_.data() : nullptr; }

void Notices::Show(const std::string& text, bool confirm, bool autoClose) {
    // Each call makes its own window; an earlier one stays on screen, but current_ now names only
    // the newest.
    auto* form = new NoticeWindow();
    current_ = form;
    QPointer<NoticeWindow> guard(form);
    form->show();

    form->Panel1->setVisible(confirm);
    form->ckbConcordo->setVisible(confirm);
    form->btnOk->setVisible(confirm);
    form->setFixedSize(kNoticeWidth, confirm ? kConfirmHeight : kNoticeHeight);
    form->repaint();

    form->lblMensagem->setText(QString::fromStdString(text));
    form->lblMensagem->repaint();

    // processEvents is needed here because WaitBeforeClosing may block the thread.
    QApplication::processEvents();   // painted before the thread goes to sleep

    if (autoClose) {
        WaitBeforeClosing();
        // The guard is null if the window was deleted while waiting, so close reaches only a
        // window that still exists.
        if (guard) guard->close();
    }
}

}   // namespace velmora::app
