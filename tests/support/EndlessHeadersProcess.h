#pragma once

#include "ChildrenOfTest.h"
#include "TestPaths.h"

#include <QProcess>
#include <QString>

// The endless headers server (endless_headers_server.cpp) in a process of its own, so that what
// it holds is not counted as its client's; stopped when the object goes, or killed when the test
// ends another way.
class EndlessHeadersProcess {
public:
    // Far beyond its start on a busy machine.
    static constexpr int event_limit_ms = 120000;

    EndlessHeadersProcess() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children_of_test::tie(process_);
        process_.start(QString(test_paths::output_dir) + "/quorvane-endless-headers-server",
                       QStringList());
        if (process_.waitForReadyRead(event_limit_ms))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~EndlessHeadersProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(event_limit_ms);
        }
    }
    EndlessHeadersProcess(const EndlessHeadersProcess&) = delete;
    EndlessHeadersProcess& operator=(const EndlessHeadersProcess&) = delete;

    // Empty when it did not start.
    QString url(const QString& path) const {
        return port_ > 0 ? QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path)
                         : QString();
    }

    qint64 process_id() const { return process_.processId(); }

    // Stops it and returns the bytes it sent in all; -1 when it did not say.
    qint64 stop() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(event_limit_ms))
            return -1;
        bool number = false;
        const qint64 sent = process_.readAll().trimmed().toLongLong(&number);
        return number ? sent : -1;
    }

private:
    QProcess process_;
    int port_ = 0;
};
