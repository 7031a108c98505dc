/*
 * Writes each mail as a file through the folder descriptor opened at construction. send builds the
 * text, writes it whole to a fresh owner-only temporary file, hard-links that file to the next
 * free numbered name, then removes the temporary name. The mutex makes sends take numbers one at a
 * time. next_number_ starts one past the highest number highest_number finds in the folder, and
 * link_to_free_number steps past any name already taken. Each failure throws through fail.
 */
#include "Outbox.h"

#include "PrivatePaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray mail_name(qlonglong number, const QString& kind) {
    // The number is padded to four digits: 7 with kind "welcome" gives "0007-welcome.eml"; numbers
    // above 9999 simply grow wider.
    return QFile::encodeName(QStringLiteral("%1-%2.eml").arg(number, 4, 10, QChar(u'0')).arg(kind));
}

// QFile goes on after a short write until all is out or a write fails.
bool write_whole(int file, const QByteArray& content) {
    // QFile takes the descriptor without closing it, so the FileDescriptor in send keeps owning
    // it.
    QFile out;
    return out.open(file, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle) &&
           out.write(content) == content.size();
}

} // namespace

Outbox::Outbox(const QString& folder)
    : folder_(folder)
    , descriptor_(PrivatePaths::open_folder(folder))
    , next_number_(highest_number() + 1) {}

void Outbox::send(const QString& to, const QString& kind, const QString& subject,
                  const QString& body) {
    const QByteArray mail =
        QStringLiteral("To: %1\nFrom: accounts@quorvane-standin.invalid\nDate: %2\nSubject: "
                       "%3\n\n%4\n")
            .arg(to, QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date), subject, body)
            .toUtf8();
    const std::lock_guard lock(mutex_);
    // Written whole under a new temporary name (owner only), then linked to a free number: a link
    // is never made over a name that is there, whoever put it there.
    const QByteArray temporary = QByteArrayLiteral("mail-") +
                                 QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                 ".tmp";
    // O_EXCL makes an existing name fail the open rather than be reused, and O_NOFOLLOW refuses a
    // link standing at that name.
    const FileDescriptor file(::openat(descriptor_.get(), temporary.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        fail();
    // The link is made only after the whole write succeeded, so a numbered name never shows part
    // of a mail; the temporary name is removed in either case.
    const bool sent = write_whole(file.get(), mail) && link_to_free_number(temporary, kind);
    ::unlinkat(descriptor_.get(), temporary.constData(), 0);
    if (!sent)
        fail();
}

bool Outbox::link_to_free_number(const QByteArray& temporary, const QString& kind) {
    // Only EEXIST moves on to the next number: with next_number_ 5, kind x and 0005-x.eml present,
    // the mail becomes 0006-x.eml and next_number_ ends at 7.
    for (;; ++next_number_) {
        if (::linkat(descriptor_.get(), temporary.constData(), descriptor_.get(),
                     mail_name(next_number_, kind).constData(), 0) == 0) {
            ++next_number_;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
}

qlonglong Outbox::highest_number() const {
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)-.*\\.eml$"));
    const QDir folder(folder_);
    qlonglong highest = 0;
    // Broken links too.
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        PrivatePaths::refuse_link(folder.filePath(name));
        // A name that does not match gives an empty capture, which converts to 0 and so leaves
        // highest unchanged.
        highest = std::max(highest, numbered.match(name).captured(1).toLongLong());
    }
    return highest;
}

void Outbox::fail() const {
    throw std::runtime_error("Cannot write to the outbox " + folder_.toStdString());
}
