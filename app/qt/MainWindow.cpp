#include "app/qt/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include "app/common/CounterRows.h"
#include "app/common/PendingRows.h"
#include "app/common/Texts.h"
#include "app/common/TrayTip.h"
#include "app/qt/Icons.h"
#include "monitor/Monitor.h"
#include "platform/Locale.h"

namespace velmora::app {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// "Pendências": each item reads whole in its row, wrapped at its spaces. A
// word wider than the text's room (a file's name with its folders, a
// key) is given a break opportunity between each of its characters, so that
// it wraps inside the row instead of sticking out; the other words wrap at
// their spaces as ever.
class WholeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // What the row leaves the text: its width less the mark and the
        // style's margins on either side of both.
        const int room = option->rect.width() - option->decorationSize.width() - 4 * kTextMargin;
        if (room <= 0 || option->text.isEmpty()) return;
        const QString& text = option->text;
        QString wrapped;
        wrapped.reserve(text.size() + text.size() / 4);
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = start;
            while (end < text.size() && !text[end].isSpace()) ++end;
            const QString word = text.mid(start, end - start);
            if (option->fontMetrics.horizontalAdvance(word) <= room) {
                wrapped += word;
            } else {
                for (qsizetype i = 0; i < word.size(); ++i) {
                    // Never inside a pair of surrogates or before an accent
                    // that goes with the character before it.
                    if (i > 0 && !word[i].isLowSurrogate() && !word[i].isMark()) wrapped += QChar(0x200B);
                    wrapped += word[i];
                }
            }
            while (end < text.size() && text[end].isSpace()) wrapped += text[end++];
            start = end;
        }
        option->text = wrapped;
    }

private:
    static constexpr int kTextMargin = 3;
};

// Every text the window shows may come from a file on the share (a file
// name, a rejection reason), and Qt takes a text that looks like markup for
// rich text: "<img src=...>" or "<a href=...>" would become live. Labels and
// boxes are therefore told to show plain text.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Tool tips have no plain-text setting: they are always looked at for
// markup. The text goes in as HTML made from plain text (every "<", ">", "&"
// escaped), which shows exactly the text.
QString PlainTip(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

QFrame* HorizontalRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A one-line label that, when its text is wider than itself, leaves out the
// middle ("…") instead of cutting the end: a stop line names the file it is
// about last, and both the reason and the file must stay readable.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

}   // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(kMainWindowName);
    setWindowTitle(kTitle);
    setWindowIcon(IconOf(Image::Application));
    BuildControls();
    setFixedSize(kClientWidth, kClientHeight);

    // Created switched off: start-up switches it on once its first cycle
    // went through.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerInterval);
    // Queued: Qt never fires a timer again while its own timeout is still
    // being handled, so a tick run straight from it would let no later tick
    // through while its cycle waits on a question or drains a backlog, and
    // the exit rules would go unheard. Run from the event queue instead, the
    // timer is free again and its next tick reaches the engine from the
    // nested loop.
    connect(
        Timer1, &QTimer::timeout, this, [this] { Invoke(handlers_.tick); }, Qt::QueuedConnection);
}

MainWindow::~MainWindow() { delete TrayIconData.data(); }

void MainWindow::Invoke(const std::function<void()>& handler) {
    if (handler) handler();
}

void MainWindow::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    outer->addWidget(PageControl1);

    // The counter rows are set apart from the bold captions and drawn larger
    // than the rest of the window so the numbers read from a distance. The
    // window's width is fixed, and with a wide system font the longest
    // captions ("Solicitações Inconsistentes =") would be cut: narrower cuts
    // of the same font are tried until both groups fit side by side.
    const QFont::Stretch widths[] = {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed, QFont::ExtraCondensed};
    for (QFont::Stretch width : widths) {
        QFont rowFont = font();
        rowFont.setBold(false);   // not taken from the bold group captions
        rowFont.setPixelSize(kCounterFontPixels);
        rowFont.setStretch(width);
        QWidget* page = BuildPage(rowFont);
        PageControl1->addTab(page, kPageCaption);
        const bool narrowest = width == QFont::ExtraCondensed;
        if (narrowest || PageControl1->sizeHint().width() <= kClientWidth) break;
        PageControl1->removeTab(0);
        delete page;
    }
    PageControl1->addTab(BuildPendingPage(), kPendingPageCaption);
}

QWidget* MainWindow::BuildPendingPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet2");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 4, 6, 4);
    // An item's line names the company, the document and what it means:
    // longer than the window is wide, so it wraps instead of being cut.
    lstPendencias = new QListWidget(page);
    lstPendencias->setObjectName("lstPendencias");
    lstPendencias->setWordWrap(true);
    lstPendencias->setSelectionMode(QAbstractItemView::NoSelection);
    lstPendencias->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstPendencias->setTextElideMode(Qt::ElideNone);
    lstPendencias->setItemDelegate(new WholeRowDelegate(lstPendencias));
    column->addWidget(lstPendencias);
    ShowPending({}, 0);
    return page;
}

QWidget* MainWindow::BuildPage(const QFont& rowFont) {
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(6);

    lblVersao = PlainLabel(kVersionCaption, page);
    lblVersao->setObjectName("lblVersao");
    lblVersao->setAlignment(Qt::AlignCenter);
    column->addWidget(lblVersao);
    column->addWidget(HorizontalRule(page));

    auto* groups = new QHBoxLayout;
    groups->setSpacing(6);
    QWidget* success = BuildCounterGroup(rowFont, "GroupBox1", kSuccessGroupCaption, 0, kSuccessRows);
    QWidget* problems = BuildCounterGroup(rowFont, "GroupBox2", kProblemGroupCaption, kSuccessRows,
                                          std::size(kCounterRows) - kSuccessRows);
    // Each group as wide as its longest caption asks; what is left over is
    // shared out.
    groups->addWidget(success);
    groups->addWidget(problems);
    column->addLayout(groups);
    column->addWidget(HorizontalRule(page));

    auto* fileLine = new QHBoxLayout;
    Label10 = PlainLabel(kReadingFileCaption, page);
    Label10->setObjectName("Label10");
    lblNomeArquivo = PlainLabel(QString(), page);
    lblNomeArquivo->setObjectName("lblNomeArquivo");
    // A long path must not widen the fixed window; it is cut at the right.
    lblNomeArquivo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileLine->addWidget(Label10);
    fileLine->addWidget(lblNomeArquivo, 1);
    column->addLayout(fileLine);
    // What the monitor is doing, or why it stopped: the one place the user
    // sees that the counters stand still for a reason. Always there (empty
    // when there is nothing to say) so the rows below never move; a long
    // line is shortened in the middle, with the whole line in its tip.
    lblSituacao = new OneLineLabel(page);
    lblSituacao->setObjectName("lblSituacao");
    lblSituacao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblSituacao->setFixedHeight(lblSituacao->fontMetrics().height());
    lblSituacao->setTextFormat(Qt::PlainText);
    column->addWidget(lblSituacao);
    column->addWidget(HorizontalRule(page));

    auto* buttons = new QHBoxLayout;
    auto makeButton = [&](const char* name, const char* caption, const QIcon& icon) {
        auto* button = new QPushButton(icon, caption, page);
        button->setObjectName(name);
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    BitBtn3 = makeButton("BitBtn3", kRestartCaption, IconOf(Image::Restart));
    BitBtn2 = makeButton("BitBtn2", kResetCaption, IconOf(Image::Reset));
    BitBtn1 = makeButton("BitBtn1", kMinimizeCaption, IconOf(Image::Minimize));
    column->addLayout(buttons);
    column->addStretch(1);

    connect(BitBtn3, &QPushButton::clicked, this, [this] { Invoke(handlers_.restart); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Invoke(handlers_.zero); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    return page;
}

QWidget* MainWindow::BuildCounterGroup(const QFont& rowFont, const QString& name, const QString& caption, size_t first,
                                       size_t count) {
    auto* group = new QGroupBox(caption);
    group->setObjectName(name);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(4);
    int row = 0;
    for (size_t i = first; i < first + count; ++i) {
        const CounterRow& r = kCounterRows[i];
        auto* captionLabel = PlainLabel(r.caption, group);
        captionLabel->setFont(rowFont);
        auto* value = PlainLabel(kCounterPlaceholder, group);
        value->setFont(rowFont);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(r.name);
        counterLabels_[i] = value;
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->setRowStretch(row, 1);
    return group;
}

void MainWindow::Prepare() {
    QCoreApplication::setApplicationName(kTitle);
    CreateTrayIcon();
}

int MainWindow::Run() { return QApplication::exec(); }

void MainWindow::CreateTrayIcon() {
    if (TrayIconData) return;
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* open = PopupMenu1->addAction(kOpenCaption);
    open->setObjectName("pmnuiOpen");
    PopupMenu1->addSeparator();
    QAction* quit = PopupMenu1->addAction(kExitCaption);
    quit->setObjectName("Sair1");
    connect(open, &QAction::triggered, this, [this] { pmnuiOpenClick(); });
    connect(quit, &QAction::triggered, this, [this] { Invoke(handlers_.exit); });

    TrayIconData = new QSystemTrayIcon(windowIcon(), this);
    TrayIconData->setObjectName("TrayIconData");
    UpdateTrayIcon();
    // The menu opens on the right button by itself; a single click does
    // nothing, a double click brings the window back.
    TrayIconData->setContextMenu(PopupMenu1);
    connect(TrayIconData, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) pmnuiOpenClick();
    });
    TrayIconData->show();
}

void MainWindow::pmnuiOpenClick() {
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

void MainWindow::BitBtn1Click() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (ended_) return;   // on its way out; must not come back as a minimised window
    if (TrayAvailable()) hide();
    else showMinimized();
}

bool MainWindow::TrayAvailable() const { return TrayIconData && QSystemTrayIcon::isSystemTrayAvailable(); }

void MainWindow::ShowBalloon(const std::string& title, const std::string& text) {
    if (TrayIconData && QSystemTrayIcon::supportsMessages())
        TrayIconData->showMessage(Q(title), Q(text), QSystemTrayIcon::Warning);
}

void MainWindow::UpdateTrayIcon() {
    if (!TrayIconData) return;
    TrayIconData->setIcon(alarms_ > 0 ? IconOf(Image::ApplicationAlarm) : windowIcon());
    TrayIconData->setToolTip(PlainTip(Q(TrayTip(lblSituacao->text().toStdString(), alarms_))));
}

// ---- UserInterface ----

namespace {

// Runs a box, known to the window while it waits for the user.
int RunBox(QMessageBox& box, std::vector<QPointer<QMessageBox>>& open) {
    open.emplace_back(&box);
    struct Forget {
        std::vector<QPointer<QMessageBox>>& open;
        ~Forget() { open.pop_back(); }
    } forget{open};
    return box.exec();
}

}   // namespace

void MainWindow::ShowMessage(const std::string& title, const std::string& text, Icon icon) {
    // Over the window while it is on screen; centred on the screen while it
    // sits in the notification area.
    QMessageBox box(ToQt(icon), Q(title), Q(text), QMessageBox::Ok, isVisible() ? this : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    RunBox(box, openBoxes_);
}

bool MainWindow::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kTitle, Q(text), QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    // "Yes" shows a file that came from the share: only a deliberate choice
    // may do that, never Enter or a key pressed while the box pops up.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return RunBox(box, openBoxes_) == QMessageBox::Yes;
}

void MainWindow::CloseBoxes() {
    for (const QPointer<QMessageBox>& box : openBoxes_)
        if (box) box->done(QMessageBox::No);
}

void MainWindow::Pump() { QCoreApplication::processEvents(); }

void MainWindow::Wait(std::chrono::milliseconds duration) {
    // The wait before a result is read again lasts seconds: the window keeps
    // painting and answering its buttons and tray menu meanwhile. The engine
    // starts no second cycle from what is dispatched here and looks for the
    // end of the program once the wait is over.
    if (duration.count() <= 0) return;
    QEventLoop wait;
    QTimer::singleShot(duration, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec();
}

void MainWindow::SetTimerEnabled(bool on) {
    // Switching on a running timer must not start its interval again.
    if (on && !Timer1->isActive()) Timer1->start();
    else if (!on) Timer1->stop();
}

bool MainWindow::TimerEnabled() const { return Timer1->isActive(); }

void MainWindow::MostraArquivo(const std::string& name) {
    lblNomeArquivo->setText(Q(name));
    // Drawn now: the thread stays busy with the file until it is done.
    lblNomeArquivo->repaint();
}

void MainWindow::ShowCounters(const Contadores& c) {
    for (size_t i = 0; i < std::size(kCounterRows); ++i)
        counterLabels_[i]->setText(Q(platform::FormatThousands(c.*kCounterRows[i].value)));
}

void MainWindow::ShowVersion(const std::string& text) {
    lblVersao->setText(Q(text));
    lblVersao->repaint();
}

void MainWindow::ShowStatus(const std::string& line) {
    lblSituacao->setText(Q(line));
    lblSituacao->setToolTip(line.empty() ? QString() : PlainTip(Q(line)));
    // Drawn now: a stop line must show even if the thread is busy next.
    lblSituacao->repaint();
    UpdateTrayIcon();
}

void MainWindow::ShowPending(const std::vector<PendingLine>& lines, int alarms) {
    lstPendencias->clear();
    const std::vector<std::string> rows = PendingRows(lines);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QListWidgetItem(Q(rows[i]), lstPendencias);
        if (lines.empty()) item->setFlags(Qt::NoItemFlags);
        else
            item->setIcon(style()->standardIcon(lines[i].alarm ? QStyle::SP_MessageBoxWarning
                                                               : QStyle::SP_MessageBoxInformation));
    }
    alarms_ = alarms;
    UpdateTrayIcon();
}

void MainWindow::AnnounceAlarm(const std::string& text) { ShowBalloon(kAlarmBalloonTitle, text); }

void MainWindow::MostraMensagem(const std::string& text, bool confirm, bool autoClose) {
    notices_.Show(text, confirm, autoClose);
}

void MainWindow::ShowFileText(const std::string& title, const std::string& text) {
    std::erase_if(viewers_, [](const QPointer<FileViewer>& viewer) { return viewer.isNull(); });
    auto* viewer = new FileViewer(title, text);
    viewers_.emplace_back(viewer);
    viewer->show();
    viewer->raise();
}

std::vector<FileViewer*> MainWindow::Viewers() const {
    std::vector<FileViewer*> open;
    for (const QPointer<FileViewer>& viewer : viewers_)
        if (viewer) open.push_back(viewer.data());
    return open;
}

void MainWindow::CloseAndQuit() {
    if (ended_) return;
    ended_ = true;
    for (const QPointer<FileViewer>& viewer : viewers_)
        if (viewer) viewer->close();
    Timer1->stop();
    if (TrayIconData) {
        TrayIconData->hide();
        delete TrayIconData.data();
    }
    hide();
    // Destroyed by the loop once the handler that got here has returned;
    // before the loop runs, the entry deletes it.
    deleteLater();
    QCoreApplication::exit(0);
}

}   // namespace velmora::app
