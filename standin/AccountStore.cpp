#include "AccountStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<int> account_connection_count = 0;

// One connection for one call on the calling thread, removed afterwards.
template <typename Work> auto with_account_database(const QString& file, Work work) {
    const QString name = QStringLiteral("accounts-%1").arg(++account_connection_count);
    struct Removal {
        QString name;
        ~Removal() { QSqlDatabase::removeDatabase(name); }
    } removal{name};
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(file);
    if (!database.open())
        throw std::runtime_error("Cannot open the account database " + file.toStdString() + ": " +
                                 database.lastError().text().toStdString());
    return work(database);
}

QSqlQuery run_statement(QSqlDatabase& database, const QString& statement,
                        const QVariantList& values = {}) {
    QSqlQuery query(database);
    if (!query.prepare(statement))
        throw std::runtime_error("Bad account statement: " +
                                 query.lastError().text().toStdString());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error("Account statement failed: " +
                                 query.lastError().text().toStdString());
    return query;
}

QString link_kind_name(AccountStore::LinkKind kind) {
    return kind == AccountStore::LinkKind::Verify ? QStringLiteral("verify")
                                                  : QStringLiteral("reset");
}

qint64 now_seconds() {
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

AccountStore::AccountStore(const QString& database_file)
    : database_file_(database_file) {
    const std::lock_guard lock(mutex_);
    with_account_database(database_file_, [](QSqlDatabase& database) {
        run_statement(database, QStringLiteral("CREATE TABLE IF NOT EXISTS accounts ("
                                               "email TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                                               "hash BLOB NOT NULL, iterations INTEGER NOT NULL, "
                                               "verified INTEGER NOT NULL, device TEXT, "
                                               "created INTEGER NOT NULL)"));
        run_statement(database, QStringLiteral("CREATE TABLE IF NOT EXISTS links ("
                                               "token TEXT PRIMARY KEY, email TEXT NOT NULL, "
                                               "kind TEXT NOT NULL, expires INTEGER NOT NULL)"));
        return 0;
    });
}

bool AccountStore::is_empty() const {
    const std::lock_guard lock(mutex_);
    return with_account_database(database_file_, [](QSqlDatabase& database) {
        QSqlQuery query = run_statement(database, QStringLiteral("SELECT COUNT(*) FROM accounts"));
        return query.next() && query.value(0).toLongLong() == 0;
    });
}

std::optional<AccountStore::Account> AccountStore::find(const QString& email) const {
    const std::lock_guard lock(mutex_);
    return with_account_database(
        database_file_, [&](QSqlDatabase& database) -> std::optional<Account> {
            QSqlQuery query = run_statement(
                database,
                QStringLiteral(
                    "SELECT salt, hash, iterations, verified FROM accounts WHERE email = ?"),
                {email});
            if (!query.next())
                return std::nullopt;
            return Account{email,
                           {query.value(0).toByteArray(), query.value(1).toByteArray(),
                            query.value(2).toInt()},
                           query.value(3).toBool()};
        });
}

bool AccountStore::create(const Account& account, const QString& device_address) {
    const std::lock_guard lock(mutex_);
    return with_account_database(database_file_, [&](QSqlDatabase& database) {
        QSqlQuery query = run_statement(
            database,
            QStringLiteral("INSERT OR IGNORE INTO accounts (email, salt, hash, iterations, "
                           "verified, device, created) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {account.email, account.password.salt, account.password.digest,
             account.password.iterations, account.verified ? 1 : 0, device_address, now_seconds()});
        return query.numRowsAffected() == 1;
    });
}

void AccountStore::set_verified(const QString& email) {
    const std::lock_guard lock(mutex_);
    with_account_database(database_file_, [&](QSqlDatabase& database) {
        run_statement(database, QStringLiteral("UPDATE accounts SET verified = 1 WHERE email = ?"),
                      {email});
        return 0;
    });
}

void AccountStore::set_password(const QString& email, const PasswordHasher::Hash& password) {
    const std::lock_guard lock(mutex_);
    with_account_database(database_file_, [&](QSqlDatabase& database) {
        run_statement(database,
                      QStringLiteral(
                          "UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE email = ?"),
                      {password.salt, password.digest, password.iterations, email});
        return 0;
    });
}

QString AccountStore::issue_link(const QString& email, LinkKind kind, int valid_seconds) {
    const QString token = PasswordHasher::random_token(32);
    const std::lock_guard lock(mutex_);
    with_account_database(database_file_, [&](QSqlDatabase& database) {
        run_statement(
            database,
            QStringLiteral("INSERT INTO links (token, email, kind, expires) VALUES (?, ?, ?, ?)"),
            {token, email, link_kind_name(kind), now_seconds() + valid_seconds});
        return 0;
    });
    return token;
}

std::optional<QString> AccountStore::peek_link(const QString& token, LinkKind kind) const {
    const std::lock_guard lock(mutex_);
    return with_account_database(
        database_file_, [&](QSqlDatabase& database) -> std::optional<QString> {
            QSqlQuery query = run_statement(
                database,
                QStringLiteral(
                    "SELECT email FROM links WHERE token = ? AND kind = ? AND expires > ?"),
                {token, link_kind_name(kind), now_seconds()});
            if (!query.next())
                return std::nullopt;
            return query.value(0).toString();
        });
}

std::optional<QString> AccountStore::redeem_link(const QString& token, LinkKind kind) {
    const auto email = peek_link(token, kind);
    if (!email)
        return std::nullopt;
    const std::lock_guard lock(mutex_);
    const bool removed = with_account_database(database_file_, [&](QSqlDatabase& database) {
        QSqlQuery query =
            run_statement(database, QStringLiteral("DELETE FROM links WHERE token = ?"), {token});
        return query.numRowsAffected() == 1;
    });
    // A token redeemed by a parallel request in between is used up.
    return removed ? email : std::nullopt;
}
