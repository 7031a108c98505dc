/*
 * Checks ProtectedPath::why_others_can_change against a fixture built once in a temporary folder
 * under the user's home. initTestCase creates files, folders and symbolic links with exact modes.
 * The data function pairs each path with the reason expected, or an empty one when only the user
 * can change it. The test function resolves each path under the canonical root before calling.
 * Rows needing a file owned by someone else run only as root, since only root can create such
 * files.
 */
#include "ProtectedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Someone other than root and the test's user.
constexpr uid_t another_user = 65534;

// The mode is set by chmod after writing because the mode open gives a new file depends on the
// umask. Any failed step stops the chain and yields false.
bool made_file(const QString& path, mode_t mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("certificate") > 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// mkpath also creates missing parents with umask-derived modes, but chmod sets only the last
// folder's mode.
bool made_folder(const QString& path, mode_t mode) {
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// The fixture lies in the test's own home, inside the build folder, which only its owner can
// change: a build whose folder others can change could not trust the stand-in either.
class TestProtectedPath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        const QDir fixture(root());
        QVERIFY(made_folder(fixture.filePath("private"), 0755));
        QVERIFY(made_file(fixture.filePath("private/ca.pem"), 0644));
        // 0646 lets others write but not the group, and 0664 lets the group write but not others,
        // so each bit is tested alone.
        QVERIFY(made_file(fixture.filePath("private/open.pem"), 0646));
        QVERIFY(made_file(fixture.filePath("private/group.pem"), 0664));
        QVERIFY(made_file(fixture.filePath("private/sticky.pem"), 01666));
        QVERIFY(made_folder(fixture.filePath("open/inner"), 0755));
        // Runs after open/inner exists, so only open becomes 0777 while inner keeps 0755. The
        // reason for open/inner/ca.pem must therefore name the higher folder.
        QVERIFY(made_folder(fixture.filePath("open"), 0777));
        QVERIFY(made_file(fixture.filePath("open/ca.pem"), 0644));
        QVERIFY(made_file(fixture.filePath("open/inner/ca.pem"), 0644));
        QVERIFY(made_folder(fixture.filePath("sticky"), 01777));
        QVERIFY(made_file(fixture.filePath("sticky/ca.pem"), 0644));
        QVERIFY(
            QFile::link(fixture.filePath("private/ca.pem"), fixture.filePath("private/link.pem")));
        QVERIFY(QFile::link(fixture.filePath("private/ca.pem"), fixture.filePath("open/link.pem")));
        QVERIFY(QFile::link(fixture.filePath("private/open.pem"),
                            fixture.filePath("private/to-open.pem")));
        // A relative target is read from the link's own folder, so private/../open/inner is
        // reached.
        QVERIFY(QFile::link("../open/inner", fixture.filePath("private/to-inner")));
        // As many links in a row as the kernel follows, and one more.
        QVERIFY(QFile::link("ca.pem", fixture.filePath("private/chain0")));
        // chain0 points at ca.pem and each later link at the one before. A file is reached from
        // chain39 through 40 links, and from chain40 through 41.
        for (int link = 1; link <= 40; ++link)
            QVERIFY(QFile::link(QString("chain%1").arg(link - 1),
                                fixture.filePath(QString("private/chain%1").arg(link))));
        // The two links point at each other, so following them never reaches a file.
        QVERIFY(QFile::link("loop-b", fixture.filePath("private/loop-a")));
        QVERIFY(QFile::link("loop-a", fixture.filePath("private/loop-b")));
        // Only root may chown. As any other user these two files are never made, and their rows
        // skip.
        if (::geteuid() == 0) {
            QVERIFY(made_file(fixture.filePath("private/theirs.pem"), 0644));
            QVERIFY(made_file(fixture.filePath("sticky/theirs.pem"), 0644));
            for (const char* theirs : {"private/theirs.pem", "sticky/theirs.pem"})
                QCOMPARE(::chown(QFile::encodeName(fixture.filePath(theirs)).constData(),
                                 another_user, another_user),
                         0);
        }
    }

    // why: the reason given, %1 standing for the fixture's folder; empty when nobody else can
    // change the file.
    void who_can_change_the_file_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("needs_another_user");
        // This reason is shared by every row whose first path step that others can write is the
        // open folder.
        const QString open = QStringLiteral("%1/open can be written by other users");
        QTest::newRow("private file") << "private/ca.pem"
                                      << "" << false;
        QTest::newRow("file writable by others")
            << "private/open.pem"
            << "%1/private/open.pem can be written by other users" << false;
        QTest::newRow("file writable by its group")
            << "private/group.pem"
            << "%1/private/group.pem can be written by other users" << false;
        // The sticky bit keeps others from replacing a folder's entries, not from writing a file.
        QTest::newRow("sticky file writable by others")
            << "private/sticky.pem"
            << "%1/private/sticky.pem can be written by other users" << false;
        QTest::newRow("folder writable by others") << "open/ca.pem" << open << false;
        QTest::newRow("folder higher up writable by others")
            << "open/inner/ca.pem" << open << false;
        // As /tmp: others can add entries there, but not rename or remove the user's.
        QTest::newRow("sticky folder writable by others") << "sticky/ca.pem"
                                                          << "" << false;
        QTest::newRow("link to a private file") << "private/link.pem"
                                                << "" << false;
        QTest::newRow("link in a folder writable by others") << "open/link.pem" << open << false;
        QTest::newRow("link to a file writable by others")
            << "private/to-open.pem"
            << "%1/private/open.pem can be written by other users" << false;
        // Taken without the link, "private/to-inner/../ca.pem" would be private/ca.pem.
        QTest::newRow("climbing out of a link's target")
            << "private/to-inner/../ca.pem" << open << false;
        QTest::newRow("missing file") << "private/missing.pem"
                                      << "%1/private/missing.pem does not exist" << false;
        QTest::newRow("links in a loop") << "private/loop-a"
                                         << "%1/private/loop-a leads nowhere" << false;
        QTest::newRow("40 links in a row") << "private/chain39"
                                           << "" << false;
        QTest::newRow("41 links in a row") << "private/chain40"
                                           << "%1/private/chain40 leads nowhere" << false;
        QTest::newRow("file of another user")
            << "private/theirs.pem"
            << "%1/private/theirs.pem belongs to another user" << true;
        QTest::newRow("file of another user in a sticky folder")
            << "sticky/theirs.pem"
            << "%1/sticky/theirs.pem belongs to another user" << true;
    }
    void who_can_change_the_file() {
        QFETCH(QString, path);
        QFETCH(QString, why);
        QFETCH(bool, needs_another_user);
        if (needs_another_user && ::geteuid() != 0)
            QSKIP("Only root can give a file to another user");
        // An empty why is turned into a null QString, and otherwise its %1 becomes the canonical
        // root the reasons are built from.
        QCOMPARE(ProtectedPath::why_others_can_change(QDir(root()).filePath(path), ::geteuid()),
                 why.isEmpty() ? QString() : why.arg(root()));
    }

    // Relative to the current folder, as a configured path may be.
    void relative_path() {
        // The previous folder is restored before any QCOMPARE. A failed comparison returns early
        // and would otherwise leave later tests in the fixture's folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root()));
        const QString safe = ProtectedPath::why_others_can_change("private/ca.pem", ::geteuid());
        const QString open = ProtectedPath::why_others_can_change("open/ca.pem", ::geteuid());
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(safe, QString());
        // Although the path was relative, the reason names the folder by its full canonical path.
        QCOMPARE(open, root() + "/open can be written by other users");
    }

private:
    // Links resolved, as the reasons name the entries.
    QString root() const { return QFileInfo(root_.path()).canonicalFilePath(); }

    // The XXXXXX is replaced with a unique name, and the folder with everything in it is removed
    // when the test object is destroyed.
    QTemporaryDir root_{QDir::home().filePath("protected-XXXXXX")};
};

// Runs the slots under a core application with no GUI, in declaration order, with initTestCase
// first.
QTEST_GUILESS_MAIN(TestProtectedPath)
#include "test_protected_path.moc"
