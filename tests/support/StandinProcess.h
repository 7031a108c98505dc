#pragma once

#include "ChildrenOfTest.h"
#include "ProcessMemory.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

// The built quorvane-standin, started on a free port with the build's certificates and
// terminated when the object goes, or killed when the test ends another way.
class StandinProcess {
public:
    // The longest wait for what the stand-in prints: far beyond its time on a busy machine, so
    // that only a stand-in that never prints ends a wait this way.
    static constexpr int event_limit_ms = 120000;

    // Quick: passwords are hashed with a few rounds, so that the many accounts of the tests cost
    // no time; full: with the stand-in's own, as in use.
    enum class Hashing { quick, full };

    // Its error output goes to the test's own unless channels says otherwise. open_files, when
    // given, bounds the files it may open, the stand-in's own raising included.
    explicit StandinProcess(const QStringList& extra_arguments = {},
                            QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                            Hashing hashing = Hashing::quick, rlim_t open_files = 0) {
        process.setProgram(QString(test_paths::output_dir) + "/quorvane-standin");
        const QStringList rounds =
            hashing == Hashing::quick ? QStringList{"--hashing-rounds", "1000"} : QStringList();
        // Never the default data folder, which lies in the home folder.
        const QStringList data = extra_arguments.contains("--data")
                                     ? QStringList()
                                     : QStringList{"--data", own_data_.path()};
        process.setArguments(QStringList{"--port", "0", "--certificate",
                                         test_paths::server_certificate, "--key",
                                         test_paths::server_key} +
                             rounds + data + extra_arguments);
        process.setProcessChannelMode(channels);
        children_of_test::tie(process, [open_files] {
            const rlimit files{open_files, open_files};
            if (open_files > 0)
                ::setrlimit(RLIMIT_NOFILE, &files);
        });
        process.start();
    }
    ~StandinProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(10000);
        }
    }
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // The port from the line the stand-in prints once it listens; 0 when none came.
    int wait_until_listening() {
        if (!process.waitForReadyRead(event_limit_ms))
            return 0;
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        const auto match =
            QRegularExpression(R"(^quorvane-standin listening on https://127\.0\.0\.1:(\d+)$)")
                .match(line);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    // The value after "<label>: " among the lines printed after the listening line; empty when
    // none comes in time. The demo account's password is printed once it is hashed, which takes
    // a good part of a second unloaded.
    QString printed_value(const QString& label) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < event_limit_ms) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith(label + ": "))
                    return line.mid(label.size() + 2);
            }
            process.waitForReadyRead(200);
        }
        return {};
    }

    // A memory figure of the stand-in in kilobytes by its name in /proc ("VmRSS", "VmHWM"), or
    // -1.
    long long memory_kb(const QByteArray& field) const {
        return process_memory::status_kb(field, QString::number(process.processId()));
    }

    // Processor time the stand-in has taken so far, in clock ticks; -1 when it cannot be read.
    long long processor_ticks() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // The fields after the parenthesised program name; user and system time are 12 and 13.
        const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    }

    QProcess process;

private:
    QTemporaryDir own_data_;
};
