/*
 * Keeps accounts and one-time link tokens in a SQLite file through Qt SQL. Each public method
 * takes the mutex, opens a fresh named connection through with_account_database, or
 * in_account_transaction when it writes several rows, and runs parameterised statements through
 * run_statement; the connection is removed when the call ends. insert_link returns a token in
 * clear to its caller but stores only its SHA-256 digest, and find_link matches digest, kind and
 * expiry against the current time. The constructor prepares the file and tables before any other
 * call.
 */
#include "AccountStore.h"

#include "PrivatePaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <stdexcept>

namespace {

// Qt keeps connections in a process-wide registry by name, so each call needs a distinct name; the
// counter is atomic because two stores do not share a mutex.
std::atomic<int> account_connection_count = 0;

// One connection for one call on the calling thread, removed afterwards. SQLite gives its
// journal the database file's permissions.
template <typename Work> auto with_account_database(const QString& file, Work work) {
    // Successive calls get "accounts-1", "accounts-2" and so on.
    const QString name = QStringLiteral("accounts-%1").arg(++account_connection_count);
    // Declared before database, so its destructor runs after the QSqlDatabase handle is gone, as
    // removeDatabase needs; it also runs when open or work throws.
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

// As above, in one transaction: a failure, or the process ending half-way, writes nothing.
template <typename Work> auto in_account_transaction(const QString& file, Work work) {
    return with_account_database(file, [&](QSqlDatabase& database) {
        if (!database.transaction())
            throw std::runtime_error("Cannot begin an account transaction: " +
                                     database.lastError().text().toStdString());
        try {
            auto result = work(database);
            // A failed commit throws inside the try, so it is rolled back like any failure of
            // work.
            if (!database.commit())
                throw std::runtime_error("Cannot write the account database: " +
                                         database.lastError().text().toStdString());
            return result;
        } catch (...) {
            // The rollback's own result is ignored and the original exception is rethrown.
            database.rollback();
            throw;
        }
    });
}

// Values bind in order to the ? marks of the statement; a failure to prepare or execute throws
// rather than returning an empty query.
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

// Kinds are stored as text; any kind other than Verify is written as "reset".
QString link_kind_name(AccountStore::LinkKind kind) {
    return kind == AccountStore::LinkKind::Verify ? QStringLiteral("verify")
                                                  : QStringLiteral("reset");
}

// Expiry is absolute: a link issued at 1000 with 3600 valid seconds stores 4600 and is found while
// the current time is below 4600.
qint64 now_seconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// Tokens are long random texts, so a plain digest keeps them from anyone who reads the file.
QByteArray token_hash(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

// SQLite writes its journals beside the file and follows a link there as it would at the file.
void make_private(const QString& database_file) {
    // Each journal name SQLite may use beside the file is checked before the file itself is made
    // private.
    for (const char* journal : {"-journal", "-wal", "-shm"})
        PrivatePaths::refuse_link(database_file + QString::fromLatin1(journal));
    PrivatePaths::make_file(database_file);
}

// A taken address, the primary key, makes INSERT OR IGNORE affect no row, so this returns false
// instead of throwing.
bool insert_account(QSqlDatabase& database, const AccountStore::Account& account,
                    const QString& device_address) {
    const QSqlQuery query = run_statement(
        database,
        QStringLiteral("INSERT OR IGNORE INTO accounts (email, salt, hash, iterations, "
                       "verified, device, created) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {account.email, account.password.salt, account.password.digest, account.password.iterations,
         account.verified ? 1 : 0, device_address, now_seconds()});
    return query.numRowsAffected() == 1;
}

QString insert_link(QSqlDatabase& database, const QString& email, AccountStore::LinkKind kind,
                    int valid_seconds) {
    // A token whose digest already exists would break the primary key and throw from
    // run_statement.
    const QString token = PasswordHasher::random_token(32);
    run_statement(database,
                  QStringLiteral("INSERT INTO link_tokens (token_hash, email, kind, expires) "
                                 "VALUES (?, ?, ?, ?)"),
                  {token_hash(token), email, link_kind_name(kind), now_seconds() + valid_seconds});
    return token;
}

// An expired token reads as absent; this function leaves its row in place.
std::optional<QString> find_link(QSqlDatabase& database, const QString& token,
                                 AccountStore::LinkKind kind) {
    QSqlQuery query = run_statement(
        database,
        QStringLiteral(
            "SELECT email FROM link_tokens WHERE token_hash = ? AND kind = ? AND expires > ?"),
        {token_hash(token), link_kind_name(kind), now_seconds()});
    // token_hash is the primary key, so at most one row can match.
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

// The address of a valid token, which is removed; none otherwise.
std::optional<QString> use_up_link(QSqlDatabase& database, const QString& token,
                                   AccountStore::LinkKind kind) {
    // The delete matches the digest alone, since the kind was already checked by find_link.
    const auto email = find_link(database, token, kind);
    if (email)
        run_statement(database, QStringLiteral("DELETE FROM link_tokens WHERE token_hash = ?"),
                      {token_hash(token)});
    return email;
}

} // namespace

AccountStore::AccountStore(const QString& database_file)
    : database_file_(database_file) {
    const std::lock_guard lock(mutex_);
    make_private(database_file_);
    // Setup runs outside a transaction; IF NOT EXISTS lets it run again on an existing file.
    with_account_database(database_file_, [](QSqlDatabase& database) {
        run_statement(database, QStringLiteral("CREATE TABLE IF NOT EXISTS accounts ("
                                               "email TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                                               "hash BLOB NOT NULL, iterations INTEGER NOT NULL, "
                                               "verified INTEGER NOT NULL, device TEXT, "
                                               "created INTEGER NOT NULL)"));
        run_statement(database, QStringLiteral("CREATE TABLE IF NOT EXISTS link_tokens ("
                                               "token_hash BLOB PRIMARY KEY, email TEXT NOT NULL, "
                                               "kind TEXT NOT NULL, expires INTEGER NOT NULL)"));
        // A table of this name holds live tokens in clear: a store that has it loses it.
        run_statement(database, QStringLiteral("DROP TABLE IF EXISTS links"));
        // with_account_database returns what work returns, so the lambda must return some value.
        return 0;
    });
}

bool AccountStore::is_empty() const {
    const std::lock_guard lock(mutex_);
    return with_account_database(database_file_, [](QSqlDatabase& database) {
        QSqlQuery query = run_statement(database, QStringLiteral("SELECT COUNT(*) FROM accounts"));
        // If no row came back, this answers false, as for a store that holds accounts.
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
            // The email comes from the argument; the other fields follow the column order of the
            // SELECT.
            return Account{email,
                           {query.value(0).toByteArray(), query.value(1).toByteArray(),
                            query.value(2).toInt()},
                           query.value(3).toBool()};
        });
}

// A single insert, so no transaction is needed.
bool AccountStore::create(const Account& account, const QString& device_address) {
    const std::lock_guard lock(mutex_);
    return with_account_database(database_file_, [&](QSqlDatabase& database) {
        return insert_account(database, account, device_address);
    });
}

std::optional<QString> AccountStore::create_with_verify_link(const Account& account,
                                                             const QString& device_address,
                                                             int valid_seconds) {
    const std::lock_guard lock(mutex_);
    // If inserting the link throws, the account row is rolled back too; a taken address returns
    // none and commits nothing.
    return in_account_transaction(
        database_file_, [&](QSqlDatabase& database) -> std::optional<QString> {
            if (!insert_account(database, account, device_address))
                return std::nullopt;
            return insert_link(database, account.email, LinkKind::Verify, valid_seconds);
        });
}

// Links issued earlier for the same address and kind stay valid until used or expired.
QString AccountStore::issue_link(const QString& email, LinkKind kind, int valid_seconds) {
    const std::lock_guard lock(mutex_);
    return with_account_database(database_file_, [&](QSqlDatabase& database) {
        return insert_link(database, email, kind, valid_seconds);
    });
}

// Reads without deleting, so the same token can still be used up afterwards.
std::optional<QString> AccountStore::peek_link(const QString& token, LinkKind kind) const {
    const std::lock_guard lock(mutex_);
    return with_account_database(
        database_file_, [&](QSqlDatabase& database) { return find_link(database, token, kind); });
}

std::optional<QString> AccountStore::verify(const QString& token) {
    const std::lock_guard lock(mutex_);
    // Using up the token and marking the address verified happen together or not at all; a token
    // whose address has no account row still returns its address.
    return in_account_transaction(database_file_, [&](QSqlDatabase& database) {
        const auto email = use_up_link(database, token, LinkKind::Verify);
        if (email)
            run_statement(database,
                          QStringLiteral("UPDATE accounts SET verified = 1 WHERE email = ?"),
                          {*email});
        return email;
    });
}

std::optional<QString> AccountStore::reset_password(const QString& token,
                                                    const PasswordHasher::Hash& password) {
    const std::lock_guard lock(mutex_);
    return in_account_transaction(database_file_, [&](QSqlDatabase& database) {
        // find_link rather than use_up_link: the delete below removes this token along with every
        // other reset link of the address, while verification links are kept.
        const auto email = find_link(database, token, LinkKind::Reset);
        if (!email)
            return email;
        run_statement(database,
                      QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? "
                                     "WHERE email = ?"),
                      {password.salt, password.digest, password.iterations, *email});
        run_statement(database,
                      QStringLiteral("DELETE FROM link_tokens WHERE email = ? AND kind = ?"),
                      {*email, link_kind_name(LinkKind::Reset)});
        return email;
    });
}
