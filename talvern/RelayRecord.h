#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One record of what the https request program tells of its reply to the program that runs it
// (ReplyRelay writes them, HttpsExchange reads them): a kind byte, the payload's length in four
// bytes of the machine's order, and the payload.
struct RelayRecord {
    enum class Kind : char {
        Headers = 'H',  // the answer's headers have ended; no payload
        TooLarge = 'L', // the body passes BoundedReply::max_body_bytes; the last record
        Body = 'B',     // the next piece of the body, once the reply has finished
        End = 'E',      // the last record: how the reply finished
    };
    // No record is longer, so that reading one is bounded whatever the program writes.
    static constexpr qsizetype max_payload_bytes = 64 * 1024;

    Kind kind;
    QByteArray payload;

    QByteArray framed() const;

    // Takes the first whole record from the start of bytes; nothing while none is whole.
    // Throws std::runtime_error at a record no relay writes.
    static std::optional<RelayRecord> take_from(QByteArray& bytes);

    // How a reply finished: its HTTP status (none when no answer came), Qt's network error and
    // its text, and why a secure connection could not be made, for the log.
    struct Ending {
        std::optional<int> status;
        int error = 0;
        QString text;
        QString tls_failure;
    };
    static RelayRecord end(const Ending& ending);
    Ending ending() const;
};
