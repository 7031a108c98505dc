#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Texts a hostile server could send where a label shows its text, and the checks that such a
// label shows them as they are and reads nothing they point at.
namespace hostile_markup {

// Stands for the probe's FIFO in a row's text.
inline const QString fifo_mark = QStringLiteral("{fifo}");

// A column "text": markup rendered as rich text would turn into a link, an image read from
// /dev/zero without end (all memory), a read from a FIFO (a freeze) or bold type. A test checks
// that its label is plain text before the label is laid out or painted, so that a label gone
// rich fails there instead of taking all memory.
inline void add_rows() {
    QTest::addColumn<QString>("text");
    QTest::newRow("link") << QStringLiteral("<a href='https://evil.example/'>me@school.org</a>");
    QTest::newRow("endless image") << QStringLiteral("<img src='/dev/zero'>");
    QTest::newRow("FIFO image") << QStringLiteral("<img src='%1'>").arg(fifo_mark);
    QTest::newRow("bold") << QStringLiteral("<b>me@school.org</b>");
}

// A FIFO that notes whether anybody opened it to read. A thread waits to open it as the writer
// and closes it at once, so a reader gets an end of file instead of freezing.
class FifoProbe {
public:
    FifoProbe()
        : path_(folder_.filePath(QStringLiteral("image.fifo"))) {
        made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        if (made_)
            writer_ = std::thread([this] { serve_readers(); });
    }
    ~FifoProbe() {
        if (!made_)
            return;
        // A reader of our own releases the waiting writer; held open until it has gone.
        releasing_ = true;
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoProbe(const FifoProbe&) = delete;
    FifoProbe& operator=(const FifoProbe&) = delete;

    bool made() const { return made_; }
    QString with_path(QString text) const { return text.replace(fifo_mark, path_); }
    bool opened() const { return opened_; }

private:
    // Serves every reader: a freezing reader may try more than once.
    void serve_readers() {
        while (!releasing_) {
            const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY);
            if (!releasing_)
                opened_ = true;
            if (fd >= 0)
                ::close(fd);
        }
    }

    QTemporaryDir folder_;
    QString path_;
    bool made_ = false;
    std::atomic<bool> releasing_ = false;
    std::atomic<bool> opened_ = false;
    std::thread writer_;
};

// Painted, the label read nothing; one that keeps to one line is as wide as its text written
// out, tags and all.
inline void check_shown_literally(QLabel& label, const FifoProbe& probe) {
    label.grab();
    QVERIFY(!probe.opened());
    if (label.wordWrap())
        return;
    const int literal_width = label.fontMetrics().horizontalAdvance(label.text());
    QVERIFY2(
        label.sizeHint().width() >= literal_width,
        qPrintable(QStringLiteral("%1 < %2").arg(label.sizeHint().width()).arg(literal_width)));
}

} // namespace hostile_markup
