/*
 * Checks that Outbox writes each sent mail as a numbered .eml file in its folder, counting on from
 * the highest .eml number already there and ignoring other files. Each row or test gets its own
 * subfolder of one temporary directory.
 */
#include "Outbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestOutbox : public QObject {
    Q_OBJECT

    QTemporaryDir temporary;

    static QStringList mails_in(const QString& folder) {
        // Zero-padded four-digit names sort by name in numeric order.
        return QDir(folder).entryList({"*.eml"}, QDir::Files, QDir::Name);
    }

private slots:
    void mails_are_numbered_from_the_highest_there_data() {
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("none") << QStringList()
                              << QStringList({"0001-verify.eml", "0002-reset.eml"});
        QTest::newRow("after the highest")
            << QStringList({"0007-reset.eml", "0041-verify.eml", "notes.txt"})
            << QStringList({"0042-verify.eml", "0043-reset.eml"});
    }

    // A new mail takes the number after the last one sent; at the start, after the highest one
    // the folder holds.
    void mails_are_numbered_from_the_highest_there() {
        QFETCH(QStringList, there);
        QFETCH(QStringList, sent);
        // The data tag names the subfolder, so the rows' files never mix.
        const QString folder = temporary.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : there) {
            QFile file(QDir(folder).filePath(name));
            // Opening it for writing makes an empty file; only its name matters here.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Outbox outbox(folder);
        outbox.send("a@quorvane.test", "verify", "Verify", "Open the link.");
        outbox.send("a@quorvane.test", "reset", "Reset", "Open the other link.");
        // Only names holding ".eml" stay, so the second row expects 0007, 0041, 0042 and 0043,
        // without notes.txt.
        QStringList expected = there.filter(".eml") + sent;
        expected.sort();
        QCOMPARE(mails_in(folder), expected);
    }

    void a_mail_is_written_whole() {
        const QString folder = temporary.filePath("whole");
        // Two UTF-8 bytes per character make 200,000 bytes, so a mail cut short fails the endsWith
        // check.
        const QString body(100'000, u'é');
        Outbox(folder).send("b@quorvane.test", "reset", "Reset your password", body);
        QFile mail(QDir(folder).filePath("0001-reset.eml"));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(mail.readAll());
        QVERIFY(text.startsWith("To: b@quorvane.test\n"));
        QVERIFY(text.contains("\nSubject: Reset your password\n\n"));
        QVERIFY(text.endsWith("\n\n" + body + "\n"));
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "test_outbox.moc"
