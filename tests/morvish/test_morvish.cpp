/*
 * Tests Morvish, which keeps a language and a dark-mode flag in the QSettings store these tests
 * write directly. Covered are the defaults, sharing between instances, dark mode read as QVariant
 * converts to bool, a language stored as another kind raising SettingTypeError while staying
 * stored, and values surviving a restart. For the restart the test runs its own executable twice
 * with MORVISH_TEST_CHILD set, first to write and then to read. init clears the store before each
 * test, so none depends on another's writes.
 */
#include "ChildrenOfTest.h"
#include "Morvish.h"
#include "SettingTypeError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

// Run as a child process, the test executable writes or reads the store and exits, so that a
// value can be checked across a restart.
static int run_child(const QString& action) {
    // Each child makes a fresh instance, so the read sees only what is stored.
    Morvish morvish;
    if (action == "write") {
        morvish.set_language("French");
        morvish.set_dark_mode(true);
        return 0;
    }
    // The bool is printed as a number, giving e.g. "French|1" with no newline.
    std::printf("%s|%d", qPrintable(morvish.get_language()), morvish.is_dark_mode());
    return 0;
}

class TestMorvish : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row.
    void init() { QSettings("Quorvane", "Orlenza").clear(); }

    void empty_store_gives_defaults() {
        Morvish morvish;
        QCOMPARE(morvish.get_language(), QString("English"));
        QCOMPARE(morvish.is_dark_mode(), false);
    }

    void values_written_through_one_instance_are_read_by_another() {
        // Temporaries, so the reader holds nothing the writers kept in memory.
        Morvish().set_language("French");
        Morvish().set_dark_mode(true);
        Morvish reader;
        QCOMPARE(reader.get_language(), QString("French"));
        QCOMPARE(reader.is_dark_mode(), true);
    }

    void empty_language_is_kept() {
        // An empty language stays empty rather than falling back to the default.
        Morvish().set_language("");
        QCOMPARE(Morvish().get_language(), QString(""));
    }

    void dark_mode_reads_stored_values_like_qvariant() {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        QSettings("Quorvane", "Orlenza").setValue("dark_mode", stored);
        QCOMPARE(Morvish().is_dark_mode(), expected);
    }
    void dark_mode_reads_stored_values_like_qvariant_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        // Text "false", "FALSE", "0" and "" read false; other text and any nonzero number read
        // true.
        QTest::newRow("text false") << QVariant("false") << false;
        QTest::newRow("text FALSE") << QVariant("FALSE") << false;
        QTest::newRow("text 0") << QVariant("0") << false;
        QTest::newRow("empty text") << QVariant("") << false;
        QTest::newRow("text 1") << QVariant("1") << true;
        QTest::newRow("text true") << QVariant("true") << true;
        QTest::newRow("number 0") << QVariant(0) << false;
        QTest::newRow("number 7") << QVariant(7) << true;
    }

    void language_of_another_kind_is_a_type_error_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("number") << QVariant(42);
        QTest::newRow("list") << QVariant(QStringList{"French", "German"});
    }
    void language_of_another_kind_is_a_type_error() {
        QFETCH(QVariant, stored);
        QSettings("Quorvane", "Orlenza").setValue("language", stored);
        try {
            Morvish().get_language();
            // Reached only when no exception was thrown.
            QFAIL("no type error");
        } catch (const SettingTypeError& error) {
            QVERIFY(QString(error.what()).contains("text expected"));
            // The message names the stored type, e.g. "int" for 42.
            QVERIFY(QString(error.what()).contains(stored.metaType().name()));
        }
        QCOMPARE(QSettings("Quorvane", "Orlenza").value("language"), stored); // not repaired
    }

    void stored_null_language_reads_as_null_text() {
        QSettings("Quorvane", "Orlenza").setValue("language", QVariant());
        // A stored invalid variant gives a null string, not the default language.
        QVERIFY(Morvish().get_language().isNull());
    }

    void values_survive_a_restart() {
        QProcess writer;
        children_of_test::tie(writer);
        // The variable picks the child's action; main reads it before running any test.
        writer.setProcessEnvironment(child_environment("write"));
        writer.start(QCoreApplication::applicationFilePath());
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitCode(), 0);

        QProcess reader;
        children_of_test::tie(reader);
        reader.setProcessEnvironment(child_environment("read"));
        reader.start(QCoreApplication::applicationFilePath());
        QVERIFY(reader.waitForFinished());
        // The whole output must match exactly, so the child prints nothing else.
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("French|1"));
    }

private:
    static QProcessEnvironment child_environment(const QString& action) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVISH_TEST_CHILD", action);
        return environment;
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable("MORVISH_TEST_CHILD");
    // Any non-empty value other than "write" reads and prints.
    if (!child.isEmpty())
        return run_child(child);
    TestMorvish test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_morvish.moc"
