#include "PlainTextReader.h"

#include "DeviceReader.h"
#include "LessonTextLimit.h"

#include <QBuffer>
#include <QStringDecoder>

#include <stdexcept>

namespace {

// How many bytes at the end of step begin a character that the step does not finish; they are
// decoded with the next step. Anything else that is not UTF-8 is left to the decoder to refuse.
qsizetype plain_text_unfinished_bytes(QByteArrayView step) {
    qsizetype continuations = 0;
    while (continuations < 3 && continuations < step.size() &&
           (uchar(step[step.size() - 1 - continuations]) & 0xc0) == 0x80)
        ++continuations;
    if (continuations == step.size())
        return 0;
    const uchar lead = uchar(step[step.size() - 1 - continuations]);
    const qsizetype length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    return length > continuations + 1 ? continuations + 1 : 0;
}

// The decoded text so far, its line ends already turned into LF.
class PlainTextCollector {
public:
    // False once the text has passed the bound.
    bool take(QByteArrayView step) {
        pending_.append(step);
        const qsizetype finished = pending_.size() - plain_text_unfinished_bytes(pending_);
        append_decoded(QByteArrayView(pending_).first(finished));
        pending_.remove(0, finished);
        return !passed_bound();
    }

    // The whole text once the bytes have ended or the bound has stopped them.
    QString finish() {
        if (!passed_bound())
            append_decoded(pending_);
        if (passed_bound())
            throw std::runtime_error(LessonTextLimit::too_long_text().toStdString());
        return std::move(text_);
    }

private:
    bool passed_bound() const { return text_.size() > LessonTextLimit::max_characters; }

    void append_decoded(QByteArrayView bytes) {
        // Each step on its own: a leading byte-order mark is kept, an unfinished character at
        // the very end is an error.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                           QStringConverter::Flag::Stateless);
        const qsizetype start = text_.size();
        text_ += decoder.decode(bytes);
        if (decoder.hasError())
            throw std::runtime_error("The file is not valid UTF-8 text");
        normalize_line_ends(start);
    }

    // CR LF and a lone CR become LF, in one pass over the new characters; a CR that ended the
    // previous step still swallows an LF that begins this one.
    void normalize_line_ends(qsizetype start) {
        QChar* characters = text_.data();
        const qsizetype size = text_.size();
        qsizetype kept = start;
        for (qsizetype at = start; at < size; ++at) {
            const QChar character = characters[at];
            if (character == u'\n' && after_cr_) {
                after_cr_ = false;
                continue;
            }
            after_cr_ = character == u'\r';
            characters[kept++] = after_cr_ ? QChar(u'\n') : character;
        }
        text_.truncate(kept);
    }

    QString text_;
    QByteArray pending_;
    bool after_cr_ = false;
};

} // namespace

QString PlainTextReader::read(QIODevice& device) {
    PlainTextCollector collector;
    DeviceReader::read_steps(device,
                             [&collector](QByteArrayView step) { return collector.take(step); });
    return collector.finish();
}

QString PlainTextReader::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}
