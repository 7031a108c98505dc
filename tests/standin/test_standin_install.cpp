#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// What an install of the build holds: the program and its lesson reader, never the stand-in,
// which is for development and tests only.
class TestStandinInstall : public QObject {
    Q_OBJECT

private slots:
    void the_install_leaves_the_standin_out() {
        QTemporaryDir staging;
        QVERIFY(staging.isValid());
        QProcess install;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // DESTDIR also takes in destinations given as absolute paths.
        environment.insert("DESTDIR", staging.path());
        install.setProcessEnvironment(environment);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QUORVANE_TEST_CMAKE, {"--install", QUORVANE_TEST_BUILD_DIR});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        QStringList installed;
        QMap<QString, QString> folders;
        QDirIterator files(staging.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file = files.nextFileInfo();
            installed << file.fileName();
            folders[file.fileName()] = file.path();
        }
        QVERIFY(installed.contains("quorvane"));
        QVERIFY(!installed.contains("quorvane-standin"));
        // The lesson reader program lies where the program finds its libraries.
        QVERIFY(installed.contains("quorvane-lesson-reader"));
        QCOMPARE(folders["quorvane-lesson-reader"], folders["libactivities.so"]);
    }
};

QTEST_GUILESS_MAIN(TestStandinInstall)
#include "test_standin_install.moc"
