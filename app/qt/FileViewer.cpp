/*
 * Builds the viewer window: a read-only, monospaced, unwrapped text area with the given text, and
 * a close button at the bottom right. It has no parent and deletes itself when closed, so the
 * caller owns nothing.
 */
#include "app/qt/FileViewer.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common/Texts.h"

namespace velmora::app {

FileViewer::FileViewer(const std::string& title, const std::string& text) : QWidget(nullptr, Qt::Window) {
    setObjectName(kViewerWindowName);
    setWindowTitle(QString::fromStdString(title));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kViewerWidth, kViewerHeight);

    memTexto = new QPlainTextEdit(this);
    memTexto->setObjectName("memTexto");
    memTexto->setReadOnly(true);
    // Shown as plain text: nothing of it is read as markup or as a link.
    memTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each line of the file stays on one row; long lines scroll sideways instead.
    memTexto->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTexto->setFont(QFont(kViewerFont, kViewerFontPoints));
    memTexto->setPlainText(QString::fromStdString(text));

    btnFechar = new QPushButton(QString::fromUtf8(kCloseCaption), this);
    btnFechar->setObjectName("btnFechar");
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memTexto);
    layout->addLayout(buttons);
    // Focus starts on the button, so Space closes the window without first touching the text.
    btnFechar->setFocus();
}

}   // namespace velmora::app
