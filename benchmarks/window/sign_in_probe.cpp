// The floor of the program's start: a program of the sign-in library alone that sets up the
// application as the program does and shows the same sign-in dialog; prints the moment of the
// dialog's first paint.

#include "BackendAddress.h"
#include "ProbeClock.h"
#include "SecureLoginDialog.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setOrganizationName(QStringLiteral("SecureKestova"));
    QApplication::setApplicationName(QStringLiteral("MainWindow"));
    probe_clock::PaintedClock clock("SecureLoginDialog");
    app.installEventFilter(&clock);
    SecureLoginDialog dialog(BackendAddress::base());
    return dialog.exec();
}
