/*
 * Checks how resource files are located. resource_path resolves relative names against the
 * canonical test output folder and leaves absolute paths as they are.
 * BuildFolder::is_output_folder recognises a build output folder by an entry, named by
 * QUORVANE_BUILD_AUTHORITY_LINK, that is a symbolic link. resource_paths::joined joins paths as
 * text, and data_folder picks the library folder itself for a build output, otherwise the share
 * folder reached from it.
 */
#include "BuildFolder.h"
#include "ResourcePath.h"
#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestResourcePath : public QObject {
    Q_OBJECT

private slots:
    void unpacked_run_finds_files_beside_the_library() {
        // canonicalFilePath resolves symbolic links, so the expected value is the resolved folder;
        // it would be empty if the folder did not exist.
        const QString folder = QFileInfo(test_paths::output_dir).canonicalFilePath();
        QCOMPARE(resource_path("resources/icon.ico"), folder + "/resources/icon.ico");
        // An absolute path comes back unchanged.
        QCOMPARE(resource_path("/etc/hostname"), QString("/etc/hostname"));
    }

    // The build's output folder is known by the link the build puts there, also once its target
    // is gone, and by nothing else under that name.
    void output_folder_is_known_by_the_builds_link_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("is_build_output");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("link") << "link" << true;
        QTest::newRow("dangling link") << "dangling link" << true;
        QTest::newRow("file") << "file" << false;
    }
    void output_folder_is_known_by_the_builds_link() {
        QFETCH(QString, entry);
        QFETCH(bool, is_build_output);
        // A fresh temporary folder per row, removed when the row ends.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString named = folder.filePath(QUORVANE_BUILD_AUTHORITY_LINK);
        if (entry == "link")
            QVERIFY(QFile::link(test_paths::ca_file, named));
        else if (entry == "dangling link")
            QVERIFY(QFile::link(folder.filePath("gone.pem"), named));
        else if (entry == "file")
            QVERIFY(QFile::copy(test_paths::ca_file, named));
        QCOMPARE(BuildFolder::is_output_folder(folder.path()), is_build_output);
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
        QTest::addColumn<bool>("is_build_output");
        QTest::addColumn<QString>("from_library");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build output") << "/b/bin" << true << "../../share/quorvane"
                                      << "/b/bin";
        QTest::newRow("installed") << "/usr/lib/quorvane" << false << "../../share/quorvane"
                                   << "/usr/share/quorvane";
        QTest::newRow("installed under another prefix")
            << "/opt/q/lib/x86_64-linux-gnu/quorvane" << false << "../../../share/quorvane"
            << "/opt/q/share/quorvane";
    }
    void data_folder_depends_on_where_the_library_lies() {
        QFETCH(QString, library);
        QFETCH(bool, is_build_output);
        QFETCH(QString, from_library);
        QFETCH(QString, expected);
        QCOMPARE(resource_paths::data_folder(library, is_build_output, from_library), expected);
    }
};

QTEST_GUILESS_MAIN(TestResourcePath)
#include "test_resource_path.moc"
