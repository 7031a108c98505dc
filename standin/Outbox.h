#pragma once

#include <QString>

#include <mutex>

// E-mails the stand-in "sends": each one a text file in a folder, for the user or a test to
// open. Files are named <number>-<kind>.eml, numbered in the order sent; a new mail takes the
// number after the highest one there and never replaces a file. Folder and mails are readable by
// their owner only, since the mails carry live links.
class Outbox {
public:
    // Creates the folder when missing; throws std::runtime_error when it cannot.
    explicit Outbox(const QString& folder);

    // Throws std::runtime_error when the file cannot be written.
    void send(const QString& to, const QString& kind, const QString& subject, const QString& body);

private:
    qlonglong highest_number() const;

    const QString folder_;
    std::mutex mutex_;
};
