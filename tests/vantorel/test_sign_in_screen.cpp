#include "MemoryCredentialStore.h"
#include "SecureLoginDialog.h"

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The sign-in dialog on a screen of 800 x 600, the smallest the window is made for, whose windows
// have a frame around them.
class TestSignInScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 600)); }

    // The whole dialog, frame and all, stands within the screen's free room, and each page still
    // has the room its content needs.
    void the_dialog_fits_the_screen() {
        SecureLoginDialog dialog(QStringLiteral("https://127.0.0.1:9/"),
                                 std::make_shared<MemoryCredentialStore>());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect room = dialog.screen()->availableGeometry();
        QVERIFY(dialog.frameGeometry().height() > dialog.height());
        QVERIFY2(room.contains(dialog.frameGeometry()),
                 qPrintable(QStringLiteral("%1 px tall on a screen of %2")
                                .arg(dialog.frameGeometry().height())
                                .arg(room.height())));
        QCOMPARE(dialog.width(), 500);
        for (int page = 0; page < dialog.tab_widget->count(); ++page) {
            dialog.tab_widget->setCurrentIndex(page);
            QVERIFY(dialog.layout()->minimumSize().height() <= dialog.height());
        }

        // Moved past the screen's bottom, it comes back within it.
        dialog.move(dialog.x(), room.bottom() - 100);
        QVERIFY(room.contains(dialog.frameGeometry()));
    }
};

// The offscreen platform made to show one screen of 800 x 600, with frames around windows.
int main(int argc, char* argv[]) {
    QTemporaryDir folder;
    const QString configuration = folder.filePath(QStringLiteral("screens.json"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0,
                      "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96,
                      "dpr": 1}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configuration.toLocal8Bit());
    QApplication app(argc, argv);
    TestSignInScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sign_in_screen.moc"
