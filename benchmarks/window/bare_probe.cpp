// The floor for the window figures: a bare Qt dialog's start and a bare Qt window's memory.
// "dialog" prints the moment its dialog is shown; "window" prints its resident memory.

#include "ProbeClock.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

class ShownClock : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched)) {
            std::printf("shown_ns %lld\n", probe_clock::now_ns());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    const bool dialog = argc > 1 && std::strcmp(argv[1], "dialog") == 0;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (dialog) {
        ShownClock clock;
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
