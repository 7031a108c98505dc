#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// E-mails the stand-in "sends": each one a text file in a folder, for the user or a test to
// open. Files are named <number>-<kind>.eml, numbered in the order sent: a new mail takes the
// number after the last one sent (at the start, after the highest one there) and never replaces a
// file. Folder and mails are readable by their owner only, since the mails carry live links. The
// folder is opened once and every mail is made inside what was opened, so no symbolic link is
// followed.
class Outbox {
public:
    // Creates the folder when missing; throws std::runtime_error when it cannot, or when the
    // folder or anything in it is a symbolic link.
    explicit Outbox(const QString& folder);
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Throws std::runtime_error when the file cannot be written.
    void send(const QString& to, const QString& kind, const QString& subject, const QString& body);

private:
    // The highest number of a mail in the folder; throws when an entry is a symbolic link.
    qlonglong highest_number() const;
    // Links the written temporary file to the next free number; false when that fails.
    bool link_to_free_number(const QByteArray& temporary, const QString& kind);
    [[noreturn]] void fail() const;

    const QString folder_;
    const FileDescriptor descriptor_;
    std::mutex mutex_;
    qlonglong next_number_;
};
