// The floor for the window figures: a bare Qt dialog's start and a bare Qt window's memory.
// "dialog" prints the moment its dialog is first painted; "window" prints its resident memory.

#include "ProbeClock.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool dialog = argc > 1 && std::strcmp(argv[1], "dialog") == 0;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (dialog) {
        probe_clock::PaintedClock clock("QDialog");
        app.installEventFilter(&clock);
        QDialog bare;
        bare.setWindowTitle(QStringLiteral("Bare"));
        return bare.exec();
    }
    QMainWindow bare;
    bare.showMaximized();
    QTimer::singleShot(1500, &app, [] {
        std::printf("resident_kb %lld\n", probe_clock::resident_kb());
        QApplication::quit();
    });
    return QApplication::exec();
}
