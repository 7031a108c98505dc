/*
 * Stores, reads and deletes secrets in the platform keychain through QtKeychain jobs, one job per
 * call. Each public call builds a job and hands it to run(), which blocks in a local event loop
 * until the job ends or the time limit passes. outcome_of() then turns the job's state into an
 * Answer. A finished job is deleted later through the event loop. A job that timed out is switched
 * to delete itself once it ends, so no caller frees it.
 */
#include "KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

// The platform store: a keychain store under one fixed service name with the default ten-second
// limit.
std::shared_ptr<CredentialStore> CredentialStore::platform() {
    return std::make_shared<KeychainCredentialStore>(QStringLiteral("Kestova SecureLogin"));
}

KeychainCredentialStore::KeychainCredentialStore(const QString& service,
                                                 std::chrono::milliseconds time_limit)
    : service_(service)
    , time_limit_(time_limit) {}

CredentialStore::Answer KeychainCredentialStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const bool finished = run(*job);
    Answer answer = outcome_of(*job, finished);
    // The data is read only on success; a missing entry, a failure or a timeout leaves the value
    // empty.
    if (answer.outcome == Outcome::Done)
        answer.value = job->binaryData();
    if (finished)
        job->deleteLater();
    return answer;
}

CredentialStore::Answer KeychainCredentialStore::write(const QString& key,
                                                       const QByteArray& secret) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setBinaryData(secret);
    const bool finished = run(*job);
    const Answer answer = outcome_of(*job, finished);
    if (finished)
        job->deleteLater();
    return answer;
}

CredentialStore::Answer KeychainCredentialStore::forget(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    const bool finished = run(*job);
    Answer answer = outcome_of(*job, finished);
    // Deleting an entry that does not exist counts as done, so forgetting the same key twice
    // succeeds both times.
    if (answer.outcome == Outcome::Missing)
        answer.outcome = Outcome::Done;
    if (finished)
        job->deleteLater();
    return answer;
}

bool KeychainCredentialStore::run(QKeychain::Job& job) const {
    // A job left behind by the time limit deletes itself once it ends.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // The loop is the connection's context object, so when run() returns and the loop is
    // destroyed, the connection goes with it; a late finish cannot touch these locals.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(time_limit_, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished inside start() has already set the flag. Entering the loop then would
    // wait out the whole limit, because the earlier quit() had no running loop to stop.
    if (!finished)
        loop.exec();
    if (!finished)
        job.setAutoDelete(true);
    return finished;
}

CredentialStore::Answer KeychainCredentialStore::outcome_of(const QKeychain::Job& job,
                                                            bool finished) const {
    if (!finished)
        return {Outcome::Failed, {}, QStringLiteral("The keychain did not answer in time")};
    switch (job.error()) {
    case QKeychain::NoError:
        return {Outcome::Done, {}, {}};
    case QKeychain::EntryNotFound:
        return {Outcome::Missing, {}, {}};
    default:
        return {Outcome::Failed, {}, job.errorString()};
    }
}
