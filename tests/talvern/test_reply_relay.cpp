#include "BoundedReply.h"
#include "HttpsRequest.h"
#include "RelayRecord.h"
#include "ReplyRelay.h"
#include "TestHttpsServer.h"
#include "TrustedTls.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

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
        TestHttpsServer server;
        server.set_reply(reply);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile output(folder.filePath("relayed"));
        QVERIFY(output.open(QIODevice::ReadWrite));
        QNetworkAccessManager manager;
        const HttpsRequest request{"GET", QUrl(server.url("/api/login")), {}, {}, 60};
        std::unique_ptr<QNetworkReply> sent(request.send(manager, checked_extra_ca_file()));
        QVERIFY(ReplyRelay(request, *sent, output.handle()).relay_until_finished());
        QVERIFY(output.seek(0));
        const Relayed relayed = read_relayed(output.readAll());
        QCOMPARE(relayed.last_kind, last_kind);
        QCOMPARE(relayed.body_bytes, body_bytes);
    }
};

QTEST_GUILESS_MAIN(TestReplyRelay)
#include "test_reply_relay.moc"
