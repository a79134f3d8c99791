// Saves a picture of one window of the X display in DISPLAY. The end-to-end
// tests give each workstation a screen of its own, which the test process,
// connected to another display, cannot grab itself.
#include <cstdio>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fotografia <window id> <picture.png>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    bool numero = false;
    const WId janela = QString::fromLocal8Bit(argv[1]).toULongLong(&numero);
    if (!numero || !app.primaryScreen()) return 1;
    const QPixmap foto = app.primaryScreen()->grabWindow(janela);
    return !foto.isNull() && foto.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
