#include "BoundedReply.h"
#include "HttpsRequest.h"
#include "RelayRecord.h"
#include "ReplyRelay.h"
#include "TestHttpsServer.h"
#include "TrustedTls.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Reply = TestHttpsServer::Reply;

namespace {

// What a relay wrote: the kind of its last record and the bytes of body it relayed.
struct Relayed {
    char last_kind = 0;
    qint64 body_bytes = 0;
};

Relayed read_relayed(QByteArray written) {
    Relayed relayed;
    while (const std::optional<RelayRecord> record = RelayRecord::take_from(written)) {
        relayed.last_kind = char(record->kind);
        if (record->kind == RelayRecord::Kind::Body)
            relayed.body_bytes += record->payload.size();
    }
    return relayed;
}

// The kinds of the records a relay wrote, in order.
QByteArray kinds_relayed(QByteArray written) {
    QByteArray kinds;
    while (const std::optional<RelayRecord> record = RelayRecord::take_from(written))
        kinds += char(record->kind);
    return kinds;
}

// When the relay begins: as the reply is sent, or once it has finished.
enum class Start { Sent, Finished };

// What a relay wrote of reply, from a server of its own; nothing when it failed.
QByteArray relay(const Reply& reply, Start start = Start::Sent, int timeout_seconds = 60) {
    TestHttpsServer server;
    server.set_reply(reply);
    QTemporaryDir folder;
    QFile output(folder.filePath("relayed"));
    if (!folder.isValid() || !output.open(QIODevice::ReadWrite))
        return {};
    QNetworkAccessManager manager;
    const HttpsRequest request{"GET", QUrl(server.url("/api/login")), {}, {}, timeout_seconds};
    std::unique_ptr<QNetworkReply> sent(request.send(manager, checked_extra_ca_file()));
    if (start == Start::Finished && !QSignalSpy(sent.get(), &QNetworkReply::finished).wait(60000))
        return {};
    // A relay that waits for the end of a finished reply, told once and gone, is told it again
    // after a wait far beyond its need, and what it wrote then counts for nothing.
    bool waited = false;
    if (start == Start::Finished)
        QTimer::singleShot(std::chrono::seconds(30), sent.get(), [&] {
            waited = true;
            emit sent->finished();
        });
    if (!ReplyRelay(request, *sent, output.handle()).relay_until_finished() || waited ||
        !output.seek(0))
        return {};
    return output.readAll();
}

// A body of bytes in all, of no declared length.
Reply undeclared_body(qint64 bytes) {
    Reply reply{200, std::string(64 * 1024, ' ')};
    reply.stream = TestHttpsServer::Stream{std::chrono::milliseconds(0), std::size_t(bytes), false};
    return reply;
}

} // namespace

class TestReplyRelay : public QObject {
    Q_OBJECT

private slots:
    // The relay's own cap, in this process, where no bound on the request program's growth
    // stands behind it.
    void the_body_is_relayed_up_to_its_cap_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<char>("last_kind");
        QTest::addColumn<qint64>("body_bytes");
        const char too_large = char(RelayRecord::Kind::TooLarge);
        QTest::newRow("declared past the cap")
            << TestHttpsServer::oversized_reply() << too_large << qint64(0);
        QTest::newRow("undeclared, a byte past the cap")
            << undeclared_body(BoundedReply::max_body_bytes + 1) << too_large << qint64(0);
        QTest::newRow("undeclared, at the cap")
            << undeclared_body(BoundedReply::max_body_bytes) << char(RelayRecord::Kind::End)
            << BoundedReply::max_body_bytes;
    }
    void the_body_is_relayed_up_to_its_cap() {
        QFETCH(Reply, reply);
        QFETCH(char, last_kind);
        QFETCH(qint64, body_bytes);
        const Relayed relayed = read_relayed(relay(reply));
        QCOMPARE(relayed.last_kind, last_kind);
        QCOMPARE(relayed.body_bytes, body_bytes);
    }

    // The end of the headers first, then the body in records no longer than a record may be,
    // then how the reply finished; past the cap, nothing of the body.
    void records_come_in_their_order_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QByteArray>("kinds");
        QTest::newRow("no body") << Reply{204, ""} << QByteArray("HE");
        QTest::newRow("a body of one record") << Reply{200, "{}"} << QByteArray("HBE");
        QTest::newRow("a body a byte longer than a record")
            << Reply{200, std::string(RelayRecord::max_payload_bytes + 1, 'x')}
            << QByteArray("HBBE");
        QTest::newRow("a body of 64 KiB")
            << Reply{200, std::string(64 * 1024, 'x')} << QByteArray("HBE");
        QTest::newRow("a body a byte past 64 KiB")
            << Reply{200, std::string(64 * 1024 + 1, 'x')} << QByteArray("HBBE");
        QTest::newRow("declared past the cap")
            << TestHttpsServer::oversized_reply() << QByteArray("HL");
    }
    void records_come_in_their_order() {
        QFETCH(Reply, reply);
        QFETCH(QByteArray, kinds);
        QCOMPARE(kinds_relayed(relay(reply)), kinds);
    }

    // Refused on its headers, so a body held back after them is never waited for: the request's
    // time-out, far beyond what the headers need, ends a relay that waits for it.
    void a_declared_length_past_the_cap_is_refused_before_the_body_comes() {
        Reply held = TestHttpsServer::oversized_reply();
        held.stream->pause = std::chrono::minutes(2);
        QCOMPARE(kinds_relayed(relay(held, Start::Sent, 20)), QByteArray("HL"));
    }

    // Its body waits in the reply, read by no one yet.
    void a_reply_finished_before_the_relay_began_is_relayed_whole() {
        const Relayed relayed = read_relayed(relay({200, R"({"success":true})"}, Start::Finished));
        QCOMPARE(relayed.last_kind, char(RelayRecord::Kind::End));
        QCOMPARE(relayed.body_bytes, qint64(16));
    }
};

QTEST_GUILESS_MAIN(TestReplyRelay)
#include "test_reply_relay.moc"
