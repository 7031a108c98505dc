#include "Outbox.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

const QFile::Permissions owner_only_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString mail_name(qlonglong number, const QString& kind) {
    return QStringLiteral("%1-%2.eml").arg(number, 4, 10, QChar(u'0')).arg(kind);
}

} // namespace

Outbox::Outbox(const QString& folder)
    : folder_(folder) {
    const QDir here;
    if (!(here.exists(folder_) || here.mkdir(folder_, owner_only_folder)) ||
        !QFile::setPermissions(folder_, owner_only_folder))
        throw std::runtime_error("Cannot create the outbox folder " + folder_.toStdString());
}

void Outbox::send(const QString& to, const QString& kind, const QString& subject,
                  const QString& body) {
    const std::lock_guard lock(mutex_);
    const QDir folder(folder_);
    // Written whole under a temporary name (owner only), then moved to a free number: a rename
    // never replaces a file that is there, whoever put it there.
    QTemporaryFile file(folder.filePath(QStringLiteral("mail-XXXXXX.tmp")));
    const QString mail =
        QStringLiteral("To: %1\nFrom: accounts@quorvane-standin.invalid\nDate: %2\nSubject: "
                       "%3\n\n%4\n")
            .arg(to, QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date), subject, body);
    if (!file.open() || file.write(mail.toUtf8()) < 0 || !file.flush())
        throw std::runtime_error("Cannot write to the outbox " + folder_.toStdString());
    for (qlonglong number = highest_number() + 1;; ++number) {
        const QString name = folder.filePath(mail_name(number, kind));
        if (file.rename(name))
            return file.setAutoRemove(false);
        if (!QFile::exists(name))
            throw std::runtime_error("Cannot write to the outbox " + folder_.toStdString());
    }
}

qlonglong Outbox::highest_number() const {
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)-"));
    qlonglong highest = 0;
    for (const QString& name :
         QDir(folder_).entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden))
        highest = std::max(highest, numbered.match(name).captured(1).toLongLong());
    return highest;
}
