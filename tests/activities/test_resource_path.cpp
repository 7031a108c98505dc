#include "ResourcePath.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestResourcePath : public QObject {
    Q_OBJECT

private slots:
    void unpacked_run_finds_files_beside_the_library() {
        const QString folder = QFileInfo(test_paths::output_dir).canonicalFilePath();
        QCOMPARE(resource_path("resources/icon.ico"), folder + "/resources/icon.ico");
        QCOMPARE(resource_path("/etc/hostname"), QString("/etc/hostname"));
    }

    void joins_like_the_platform_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one separator") << "/opt/q"
                                       << "resources/icon.ico"
                                       << "/opt/q/resources/icon.ico";
        QTest::newRow("base ends in separator") << "/opt/q/"
                                                << "a.png"
                                                << "/opt/q/a.png";
        QTest::newRow("absolute path kept") << "/opt/q"
                                            << "/tmp/x.h5p"
                                            << "/tmp/x.h5p";
        QTest::newRow("not normalised") << "/opt/q"
                                        << "a//b/../c"
                                        << "/opt/q/a//b/../c";
        QTest::newRow("empty relative path") << "/opt/q"
                                             << ""
                                             << "/opt/q/";
    }
    void joins_like_the_platform() {
        QFETCH(QString, base);
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(resource_paths::joined(base, relative), expected);
    }

    void data_folder_depends_on_where_the_library_lies_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("installed_library");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed") << "lib"
                                   << "lib"
                                   << "share";
        QTest::newRow("installed through a link") << "lib"
                                                  << "lib-link"
                                                  << "share";
        QTest::newRow("build tree") << "build"
                                    << "lib"
                                    << "build";
        QTest::newRow("install folder missing") << "build"
                                                << "missing"
                                                << "build";
    }
    void data_folder_depends_on_where_the_library_lies() {
        QFETCH(QString, library);
        QFETCH(QString, installed_library);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir dir(root.path());
        for (const char* name : {"lib", "build", "share"})
            QVERIFY(dir.mkdir(name));
        QVERIFY(QFile::link(dir.filePath("lib"), dir.filePath("lib-link")));
        const QString library_folder = QFileInfo(dir.filePath(library)).canonicalFilePath();
        const QString data_folder = dir.filePath("share");
        const QString chosen = resource_paths::data_folder(
            library_folder, dir.filePath(installed_library), data_folder);
        QCOMPARE(chosen, expected == "share" ? data_folder : library_folder);
    }
};

QTEST_GUILESS_MAIN(TestResourcePath)
#include "test_resource_path.moc"
