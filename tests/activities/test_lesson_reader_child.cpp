#include "DocumentReaderLibrary.h"
#include "FailureText.h"
#include "LessonReaderChildren.h"
#include "LessonReaderOutput.h"
#include "LessonReadingStop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A shell script in folder, run in place of the lesson reader program.
QString script(const QTemporaryDir& folder, const QString& name, const QString& commands) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(("#!/bin/sh\n" + commands + "\n").toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// What program hands back for a reading, "kind: text", or why the reading failed.
QString outcome_of(const QString& program, const char* symbol = read_pdf_symbol) {
    QFile document("/dev/null");
    if (!document.open(QIODevice::ReadOnly))
        qFatal("cannot open /dev/null");
    QString outcome;
    const QString failure = failure_text([&] {
        const LessonReaderChild::Outcome read =
            LessonReaderChild::read(program, document.handle(), symbol, nullptr);
        outcome = QString(QLatin1Char(read.kind)) + ": " + read.text;
    });
    return outcome.isEmpty() ? failure : outcome;
}

} // namespace

class TestLessonReaderChild : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    // A child that takes no processor time, stopped or asleep for 60 s, does not end in time by
    // itself: its reading ends on the clock, after 1 s. The processor time is bounded no closer
    // than the hold, so that only the clock's bound ends the reading before half of it.
    void a_child_that_never_ends_takes_too_long_data() {
        QTest::addColumn<QString>("commands");
        QTest::newRow("stopped") << "kill -STOP $$";
        QTest::newRow("asleep") << "exec sleep 60";
    }
    void a_child_that_never_ends_takes_too_long() {
        QFETCH(QString, commands);
        const ReaderLimits limits({60, 0, 1});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(outcome_of(script(folder_, QTest::currentDataTag(), commands)),
                 lesson_reader_too_long_text);
        QVERIFY2(clock.elapsed() < 30'000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(child_processes(), QList<pid_t>());
    }

    // A reader that cannot hold itself to one of its limits refuses to read. Its hard limit is
    // lowered below what it asks for; root, who may raise it again, gives up that right first.
    void a_reader_without_its_limits_refuses_to_read_data() {
        QTest::addColumn<QString>("lowered");
        QTest::addColumn<QString>("limit");
        QTest::newRow("processor time") << "--cpu=1:1"
                                        << "limit its processor time";
        // The sanitizer's build leaves the address space open.
        if (LessonReaderChild::default_limits.address_space_bytes != 0)
            QTest::newRow("memory") << "--as=268435456:268435456"
                                    << "limit its memory";
    }
    void a_reader_without_its_limits_refuses_to_read() {
        QFETCH(QString, lowered);
        QFETCH(QString, limit);
        const QString unprivileged =
            ::geteuid() == 0 ? "setpriv --bounding-set=-sys_resource " : QString();
        const QString program = script(folder_, "limited",
                                       "exec " + unprivileged + "prlimit " + lowered + " '" +
                                           DocumentReaderLibrary::program_path() + "' \"$@\"");
        QCOMPARE(outcome_of(program), "F: Cannot read the file: the reader could not " + limit +
                                          " (Operation not permitted).");
    }

    // The reader is run with its bounds: 15 s of processor time and 512 MiB of address space,
    // which the sanitizer's build leaves open.
    void the_reader_is_given_its_bounds() {
        const QString written = folder_.filePath("bounds");
        outcome_of(script(folder_, "bounds.sh", "echo \"$2 $3\" > '" + written + "'"));
        QFile bounds(written);
        QVERIFY(bounds.open(QIODevice::ReadOnly));
#if defined(QUORVANE_ADDRESS_SANITIZER)
        QCOMPARE(bounds.readAll(), QByteArray("15 0\n"));
#else
        QCOMPARE(bounds.readAll(), QByteArray("15 536870912\n"));
#endif
    }

    // A reader run the wrong way writes no outcome and stopped, which is no shortage of memory.
    void a_misused_reader_stopped_unexpectedly_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("no such entry point") << "\"$@\""
                                             << "quorvane_read_nothing";
        QTest::newRow("too few arguments") << "\"$1\"" << read_pdf_symbol;
    }
    void a_misused_reader_stopped_unexpectedly() {
        QFETCH(QString, arguments);
        QFETCH(QString, symbol);
        const QString program =
            script(folder_, QTest::currentDataTag(),
                   "exec '" + DocumentReaderLibrary::program_path() + "' " + arguments);
        QCOMPARE(outcome_of(program, qPrintable(symbol)), lesson_reader_died_text);
    }

    // A program started with its standard input closed gets descriptor 0 for a reading's stop,
    // which is a descriptor like any other.
    void a_stop_may_hold_descriptor_zero() {
        const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3); // -1 where it was closed already
        ::close(0);
        int descriptor = -1;
        short events = 0;
        const QString failure = failure_text([&] {
            LessonReadingStop stop;
            descriptor = stop.descriptor();
            stop.stop();
            pollfd readable{stop.descriptor(), POLLIN, 0};
            if (::poll(&readable, 1, 0) == 1)
                events = readable.revents;
        });
        if (input >= 0) {
            ::dup2(input, 0);
            ::close(input);
        }
        QCOMPARE(failure, "no failure");
        QCOMPARE(descriptor, 0);
        QCOMPARE(events, short(POLLIN));
    }

    // A failed read of what the child writes is a failure, never the end of its text.
    void a_failed_read_of_the_output_fails() {
        // A folder can be polled, but not read.
        const int folder = ::open(QFile::encodeName(folder_.path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const QString failure = failure_text([folder] {
            LessonReaderOutput::read(folder, nullptr,
                                     std::chrono::steady_clock::now() + std::chrono::hours(1));
        });
        ::close(folder);
        QCOMPARE(failure, "Cannot read the file: Is a directory");
    }
};

QTEST_GUILESS_MAIN(TestLessonReaderChild)
#include "test_lesson_reader_child.moc"
