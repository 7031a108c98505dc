#include "Outbox.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <stdexcept>

Outbox::Outbox(const QString& folder)
    : folder_(folder) {
    if (!QDir().mkpath(folder_))
        throw std::runtime_error("Cannot create the outbox folder " + folder_.toStdString());
}

void Outbox::send(const QString& to, const QString& kind, const QString& subject,
                  const QString& body) {
    const std::lock_guard lock(mutex_);
    const QDir folder(folder_);
    const qsizetype number = folder.entryList({QStringLiteral("*.eml")}, QDir::Files).size() + 1;
    QSaveFile file(folder.filePath(
        QStringLiteral("%1-%2.eml").arg(qlonglong(number), 4, 10, QChar(u'0')).arg(kind)));
    const QString mail =
        QStringLiteral("To: %1\nFrom: accounts@quorvane-standin.invalid\nDate: %2\nSubject: "
                       "%3\n\n%4\n")
            .arg(to, QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date), subject, body);
    if (!file.open(QIODevice::WriteOnly) || file.write(mail.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error("Cannot write to the outbox " + folder_.toStdString());
}
