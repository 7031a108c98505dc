/*
 * Runs a Qt Test suite against an account server process, driving its HTTP API over TLS from
 * outside: sign-in and sign-up limits, alike answers for known and unknown accounts, reset and
 * verification links, bounds on texts and passwords, password rules, and the permissions of its
 * files. The shared server starts in initTestCase on a fresh data folder and stops in
 * cleanupTestCase, so every test sees what earlier ones left behind. Each request goes through a
 * new SSLClient bound to a loopback source address from new_address, and each account is a new
 * address from new_email, so one test's limits never reach another. Some tests read the data
 * folder directly, the SQLite store through column_of and run_sql and the outbox mails through
 * latest_link and mail_count, and some start their own server processes on folders of their own.
 */
#include "StandinProcess.h"
#include "TestPaths.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFloat16>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using Json = nlohmann::ordered_json;

// Meets every sign-up rule checked in new_passwords_hold_to_the_sign_up_rules: ten characters,
// with an uppercase and a lowercase letter, a digit and a special character.
const QString strong_password = QStringLiteral("Strong1!pw");

// Status 0 with a null body means no response came at all, so any status comparison in a test
// fails on it.
struct Answer {
    int status = 0;
    Json body;
    // The Retry-After header text, empty when the answer has none; the limit tests read it as a
    // count of seconds.
    std::string retry_after;
};

// An HTTPS client of the stand-in trusting the build's CA only, its connections coming from the
// given loopback address: the stand-in tells clients apart by address.
std::unique_ptr<httplib::SSLClient> client_from(int port, const std::string& address) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(test_paths::ca_file);
    client->enable_server_certificate_verification(true);
    client->set_interface(address);
    // A password may be hashed at full strength: on a busy machine that takes its time.
    client->set_read_timeout(60);
    return client;
}

// Turns a possibly failed httplib result into an Answer.
Answer answer_of(const httplib::Result& result) {
    Answer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    // With a null callback and exceptions off, a body that is not JSON becomes a discarded value
    // instead of throwing, and error_of then finds no object and yields an empty text.
    answer.body = Json::parse(result->body, nullptr, false);
    answer.retry_after = result->get_header_value("Retry-After");
    return answer;
}

// The JSON body of a sign-in request.
std::string body_of(const QString& email, const QString& password) {
    return Json{{"email", email.toStdString()}, {"password", password.toStdString()}}.dump();
}

// The defaults fall within the server's device and version bounds, so only the email and password
// vary unless a test passes its own.
std::string signup_body(const QString& email, const QString& password,
                        const QString& device = QStringLiteral("00:11:22:33:44:55"),
                        const QString& version = QStringLiteral("main_version")) {
    return Json{{"email", email.toStdString()},
                {"password", password.toStdString()},
                {"device_mac_address", device.toStdString()},
                {"version", version.toStdString()}}
        .dump();
}

// Only the nine permission bits are kept, so a folder and a file compare alike against 0700 or
// 0600. A failed stat gives -1, which never equals a mode, so a missing path fails the comparison
// instead of passing it.
int permissions_of(const QString& path) {
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

// The answer's "error" text; empty when it has none.
QString error_of(const Answer& answer) {
    // Calling value on an array or a discarded body would throw, so the is_object check comes
    // first. A missing key or a non-string error then gives an empty text.
    const Json error = answer.body.is_object() ? answer.body.value("error", Json()) : Json();
    return error.is_string() ? QString::fromStdString(error.get<std::string>()) : QString();
}

} // namespace

// The account service held to what a real account backend promises, attacked from outside.
class TestStandinAccounts : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test.
    void initTestCase() {
        // Writing on after the stand-in closed a connection must fail, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        // So that a file made without explicit permissions would be readable by others.
        ::umask(022);
        // temporary must exist before its path is used for the data folder.
        QVERIFY(temporary.isValid());
        data_folder = temporary.filePath("data");
        // The data folder does not exist yet, so the server creates it, and the permission test
        // later finds the mode the server chose, not one the test made.
        standin = std::make_unique<StandinProcess>(QStringList{"--data", data_folder});
        // A port of zero or less means the server never started listening.
        port = standin->wait_until_listening();
        QVERIFY(port > 0);
        // The demo account's password is read from what the server prints at start; the tests that
        // sign in as that account depend on it.
        demo_password = standin->printed_value("Demo password");
        QVERIFY(!demo_password.isEmpty());
    }
    // Stops the shared server before the temporary folder holding its data is removed.
    void cleanupTestCase() { standin.reset(); }

    // Two rows: the limit counted per source address, and the limit counted per account.
    void failed_sign_ins_are_limited_data() {
        QTest::addColumn<bool>("one_account");
        QTest::newRow("per address") << false;
        QTest::newRow("per account") << true;
    }
    // Five failures are made first, then a sixth from the address on the account, which is
    // refused. Per account, all six name one account that was never signed up, each from a fresh
    // address except the last, so unknown accounts are counted too. Per address, all six come from
    // one address, the first five on fresh accounts, so the sixth is refused although its account
    // has no failure yet.
    void failed_sign_ins_are_limited() {
        QFETCH(bool, one_account);
        const QString account = new_email();
        const std::string address = new_address();
        const auto attempt = [&](bool last) {
            if (one_account)
                return post("/api/login", body_of(account, "Wrong1!pw"),
                            last ? address : new_address());
            return post("/api/login", body_of(last ? account : new_email(), "Wrong1!pw"), address);
        };
        // A failed sign-in is answered with status 200 and an error in the body, not with an HTTP
        // error status.
        for (int i = 0; i < 5; ++i) {
            const Answer failed = attempt(false);
            QCOMPARE(failed.status, 200);
            QCOMPARE(error_of(failed), QStringLiteral("Invalid email or password"));
        }
        const Answer refused = attempt(true);
        QCOMPARE(refused.status, 429);
        // toInt gives 0 for a missing or non-numeric header, which the range check below refuses.
        const int wait = QString::fromStdString(refused.retry_after).toInt();
        QVERIFY2(wait >= 1 && wait <= 60, refused.retry_after.c_str());
        QCOMPARE(error_of(refused),
                 QStringLiteral("Too many failed sign-in attempts. Please try again in %1 seconds.")
                     .arg(wait));
        // The other side of the limit is untouched: the address on another account, or the
        // account from another address.
        const Answer other = one_account
                                 ? post("/api/login", body_of(new_email(), "Wrong1!pw"), address)
                                 : post("/api/login", body_of(account, "Wrong1!pw"), new_address());
        // A plain failure with 200, not a 429.
        QCOMPARE(other.status, 200);
    }

    // Seven successes from one address, two more than the five failures that trigger the limit,
    // are all answered, so only failures count towards it.
    void successful_sign_ins_are_not_counted() {
        const std::string address = new_address();
        for (int i = 0; i < 7; ++i) {
            const Answer signed_in =
                post("/api/login", body_of("demo@quorvane.test", demo_password), address);
            QCOMPARE(signed_in.status, 200);
            QCOMPARE(signed_in.body["success"], Json(true));
        }
    }

    // A hundred threads, all bound to one address, send wrong passwords for one real account until
    // told to stop. answered counts each response, and refused counts those with status 429. A
    // request that gets no response is counted in neither.
    void a_flood_of_wrong_passwords_holds_up_no_one_else() {
        const QString flooded = new_email();
        QCOMPARE(post("/api/signup", signup_body(flooded, "Flooded1!")).status, 201);
        const std::string flood_address = new_address();
        // Shared between the test thread and the flood threads, hence atomic.
        std::atomic<bool> stop = false;
        std::atomic<int> answered = 0;
        std::atomic<int> refused = 0;
        std::vector<std::thread> flood;
        for (int i = 0; i < 100; ++i)
            flood.emplace_back([&] {
                const auto client = client_from(port, flood_address);
                while (!stop)
                    if (const auto answer = client->Post(
                            "/api/login", body_of(flooded, "Wrong1!pw"), "application/json")) {
                        refused += answer->status == 429;
                        ++answered;
                    }
            });
        // Every flooding thread has had an attempt answered, or has one waiting.
        QTRY_VERIFY_WITH_TIMEOUT(answered >= 100, 60000);
        // Sent from a fresh address while the flood is still running, since stop is set only after
        // this returns.
        const Answer signed_in =
            post("/api/login", body_of("demo@quorvane.test", demo_password), new_address());
        stop = true;
        // Every thread must be joined before the atomics and the vector go out of scope.
        for (std::thread& thread : flood)
            thread.join();
        QCOMPARE(signed_in.status, 200);
        QCOMPARE(signed_in.body["success"], Json(true));
        // Past the first few, the flood's attempts are refused without hashing their password.
        QVERIFY2(refused > answered - refused,
                 qPrintable(QStringLiteral("%1 of %2 refused").arg(refused).arg(answered)));
    }

    // Nothing in the answer tells whether an address has an account.
    void unknown_and_known_addresses_are_answered_alike() {
        // Both failures come from fresh addresses, so neither is affected by the sign-in limit.
        const QString known = new_email();
        QCOMPARE(post("/api/signup", signup_body(known, strong_password)).status, 201);
        const Answer known_answer = post("/api/login", body_of(known, "Wrong1!pw"), new_address());
        const Answer unknown_answer =
            post("/api/login", body_of(new_email(), "Wrong1!pw"), new_address());
        QCOMPARE(known_answer.status, 200);
        QCOMPARE(unknown_answer.status, known_answer.status);
        // ordered_json keeps the keys in the order parsed, so comparing the dumps checks the
        // server's key order and values byte for byte.
        QCOMPARE(unknown_answer.body.dump(), known_answer.body.dump());
        QCOMPARE(error_of(unknown_answer), QStringLiteral("Invalid email or password"));
    }

    // Two reset requests give two live links; using the first must make the second unusable.
    void a_reset_revokes_every_reset_link() {
        const QString email = new_email();
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        const std::string forgot = Json{{"email", email.toStdString()}}.dump();
        QCOMPARE(post("/api/forgot-password", forgot).status, 200);
        // latest_link reads the newest reset mail, so it is called straight after each request
        // that sends one.
        const std::string first = latest_link("reset");
        QCOMPARE(post("/api/forgot-password", forgot).status, 200);
        const std::string second = latest_link("reset");
        // An empty first would mean no reset mail was found.
        QVERIFY(!first.empty() && first != second);

        // reset gives the status and the page; only the status is checked here.
        QCOMPARE(reset(first, "Changed2@pw").first, 200);
        // The GET on the second link also checks the form is no longer shown.
        QCOMPARE(get(second).first, 400);
        QCOMPARE(reset(second, "Changed3@pw").first, 400);
        // The first new password holds: right, the account only lacks its verification.
        QCOMPARE(error_of(post("/api/login", body_of(email, "Changed2@pw"), new_address())),
                 QStringLiteral("Please verify your email address before signing in"));
    }

    // A data folder outlives the build that wrote it: each link is stored under the name of its
    // kind that every build reads, so that no build takes a link sent to verify an address for
    // one that resets its password.
    void links_are_stored_under_their_kind() {
        // Sign-up alone stores one link, of kind "verify".
        const QString email = new_email();
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        QCOMPARE(link_kinds_of(data_folder, email), QStringList({"verify"}));
        QCOMPARE(post("/api/forgot-password", Json{{"email", email.toStdString()}}.dump()).status,
                 200);
        // link_kinds_of sorts by kind, so "reset" comes before "verify".
        QCOMPARE(link_kinds_of(data_folder, email), QStringList({"reset", "verify"}));
    }

    // Reads the raw bytes of the database file; finding the email in them shows the stored text is
    // searchable this way, so a missing token means it is not stored as plain text.
    void link_tokens_are_stored_only_as_hashes() {
        const QString email = new_email();
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        QCOMPARE(post("/api/forgot-password", Json{{"email", email.toStdString()}}.dump()).status,
                 200);
        QFile database(QDir(data_folder).filePath("accounts.sqlite"));
        QVERIFY(database.open(QIODevice::ReadOnly));
        const QByteArray content = database.readAll();
        QVERIFY(content.contains(email.toUtf8()));
        for (const char* kind : {"verify", "reset"}) {
            const std::string link = latest_link(kind);
            // The token is everything after the first '=' of the link's query.
            const QByteArray token = QByteArray::fromStdString(link.substr(link.find('=') + 1));
            // A token of at least 32 characters is unlikely to occur in the file by chance.
            QVERIFY(token.size() >= 32);
            QVERIFY2(!content.contains(token), kind);
        }
    }

    // Each row names an email, device and version to sign up with, and the error expected, or an
    // empty text for an accepted sign-up. Each row starts its email with a different letter, so
    // accepted rows never sign up the same email twice.
    void texts_beyond_their_bounds_are_refused_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error"); // empty: accepted
        const QString domain = QStringLiteral("@example.com");
        const QString device = QStringLiteral("00:11:22:33:44:55");
        const QString version = QStringLiteral("main_version");
        const QString too_long = QStringLiteral("The email address is longer than 254 characters");
        const QString control = QStringLiteral("The email address contains a control character");
        // "@example.com" has 12 characters, so 242 letters plus the domain make exactly 254.
        QTest::newRow("email of 254 characters")
            << QString(254 - domain.size(), u'b') + domain << device << version << QString();
        QTest::newRow("email of 255 characters")
            << QString(255 - domain.size(), u'c') + domain << device << version << too_long;
        QTest::newRow("email of 500 KB")
            << QString(500000, u'd') + domain << device << version << too_long;
        // Characters, not UTF-16 units: one beyond 16 bits counts once.
        QTest::newRow("email of 254 characters, emoji")
            << QStringLiteral("😀").repeated(254 - domain.size()) + domain << device << version
            << QString();
        // 243 characters beyond 16 bits plus the domain make 255 characters, one over the bound.
        QTest::newRow("email of 255 characters, CJK beyond 16 bits")
            << QStringLiteral("𠀀").repeated(255 - domain.size()) + domain << device << version
            << too_long;
        // NUL, escape, delete, next line, the line and paragraph separators, zero-width space and
        // byte order mark are all refused with the same control-character error.
        for (const char16_t character :
             {u'\0', u'\x1b', u'\x7f', u'\x85', u'\u2028', u'\u2029', u'\u200b', u'\ufeff'})
            QTest::addRow("email with U+%04X", unsigned(character))
                << QStringLiteral("e") + QChar(character) + QStringLiteral("f") + domain << device
                << version << control;
        QTest::newRow("device of 64 characters")
            << QStringLiteral("g") + domain << QString(64, u'0') << version << QString();
        QTest::newRow("device of 65 characters")
            << QStringLiteral("h") + domain << QString(65, u'0') << version
            << QStringLiteral("The device address is longer than 64 characters");
        // These letters lie beyond 16 bits, so 64 of them take 128 UTF-16 units and are still
        // within the 64-character bound.
        QTest::newRow("device of 64 math letters")
            << QStringLiteral("l") + domain << QStringLiteral("𝐀").repeated(64) << version
            << QString();
        QTest::newRow("device of 65 math letters")
            << QStringLiteral("m") + domain << QStringLiteral("𝐀").repeated(65) << version
            << QStringLiteral("The device address is longer than 64 characters");
        QTest::newRow("device of 500 KB")
            << QStringLiteral("i") + domain << QString(500000, u'0') << version
            << QStringLiteral("The device address is longer than 64 characters");
        QTest::newRow("device with NUL")
            << QStringLiteral("j") + domain << QStringLiteral("00:11") + QChar(u'\0') << version
            << QStringLiteral("The device address contains a control character");
        QTest::newRow("version of 65 characters")
            << QStringLiteral("k") + domain << device << QString(65, u'v')
            << QStringLiteral("The version is longer than 64 characters");
    }
    // An accepted row only needs its 201. A refused row must also leave the database file less
    // than 64 KB larger, so the 500 KB texts were not stored.
    void texts_beyond_their_bounds_are_refused() {
        QFETCH(QString, email);
        QFETCH(QString, device);
        QFETCH(QString, version);
        QFETCH(QString, error);
        const qint64 stored_before =
            QFileInfo(QDir(data_folder).filePath("accounts.sqlite")).size();
        const Answer signed_up =
            post("/api/signup", signup_body(email, strong_password, device, version));
        if (error.isEmpty()) {
            QCOMPARE(signed_up.status, 201);
            return;
        }
        QCOMPARE(signed_up.status, 400);
        QCOMPARE(error_of(signed_up), error);
        QVERIFY(QFileInfo(QDir(data_folder).filePath("accounts.sqlite")).size() <
                stored_before + 64 * 1024);
        // The other requests that name an account hold to the same bounds.
        if (error.startsWith(QStringLiteral("The email"))) {
            // Sent from a fresh address, so the sign-in limit plays no part.
            QCOMPARE(error_of(post("/api/login", body_of(email, strong_password))), error);
            QCOMPARE(
                error_of(post("/api/forgot-password", Json{{"email", email.toStdString()}}.dump())),
                error);
        }
    }

    // Two reset mails for the demo account are sent, the newest one's name and content are kept,
    // and the oldest is deleted. After the deletion the outbox holds fewer mails, so a name chosen
    // from the count of mails would land on an existing file. A third mail must leave the newest
    // unchanged and get a name sorting after it.
    void no_mail_is_ever_overwritten() {
        const std::string forgot = Json{{"email", "demo@quorvane.test"}}.dump();
        QCOMPARE(post("/api/forgot-password", forgot).status, 200);
        QCOMPARE(post("/api/forgot-password", forgot).status, 200);
        const QDir outbox(QDir(data_folder).filePath("outbox"));
        // Sorted by name, which follows the order the mails were sent.
        QStringList mails = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
        const QString newest = mails.last();
        const QByteArray newest_content = file_content(outbox.filePath(newest));
        QVERIFY(QFile::remove(outbox.filePath(mails.first())));

        QCOMPARE(post("/api/forgot-password", forgot).status, 200);
        QCOMPARE(file_content(outbox.filePath(newest)), newest_content);
        mails = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
        QVERIFY2(mails.last() > newest, qPrintable(mails.join(' ')));
    }

    // Declared after the tests that send mail, and Qt runs the slots in declaration order, so the
    // outbox is not empty. With the umask of 022 set at start, the modes found show the server set
    // them itself.
    void the_data_is_readable_by_its_owner_only() {
        QCOMPARE(permissions_of(data_folder), 0700);
        QCOMPARE(permissions_of(QDir(data_folder).filePath("accounts.sqlite")), 0600);
        const QDir outbox(QDir(data_folder).filePath("outbox"));
        QCOMPARE(permissions_of(outbox.path()), 0700);
        // Hidden files are included, so a dotfile in the outbox must be private too.
        const QStringList mails = outbox.entryList(QDir::Files | QDir::Hidden);
        QVERIFY(!mails.isEmpty());
        for (const QString& mail : mails)
            QCOMPARE(permissions_of(outbox.filePath(mail)), 0600);
    }

    // Makes a database readable by group and others in a folder of its own, then starts a second
    // server on it; once that server listens, the file must be readable and writable by its owner
    // only.
    void an_older_readable_database_is_made_private() {
        const QString folder = temporary.filePath("older");
        QVERIFY(QDir().mkpath(folder));
        QFile database(QDir(folder).filePath("accounts.sqlite"));
        QVERIFY(database.open(QIODevice::WriteOnly)); // an empty file is an empty database
        database.close();
        QVERIFY(database.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther));
        // This server stops when other goes out of scope at the end of the test.
        StandinProcess other({"--data", folder});
        QVERIFY(other.wait_until_listening() > 0);
        QCOMPARE(permissions_of(database.fileName()), 0600);
    }

    // In use the stand-in hashes with its full rounds, and the tests with few; each hash keeps
    // its own rounds, so an account signs in whatever rounds the stand-in was started with.
    void hashes_keep_their_rounds() {
        const QString folder = temporary.filePath("rounds");
        QString demo;
        {
            StandinProcess full({"--data", folder}, QProcess::ForwardedErrorChannel,
                                StandinProcess::Hashing::full);
            QVERIFY(full.wait_until_listening() > 0);
            demo = full.printed_value("Demo password");
            QVERIFY(!demo.isEmpty());
        }
        // The demo account made by the full server stores 600000 rounds.
        QCOMPARE(rounds_of(folder, "demo@quorvane.test"), 600000);
        StandinProcess quick({"--data", folder});
        const int quick_port = quick.wait_until_listening();
        QVERIFY(quick_port > 0);
        // The requests go to this server's port, not the shared one that post uses.
        const auto client = client_from(quick_port, new_address());
        // Signing in with a 600000-round hash under a server started with few rounds shows each
        // hash is checked with its own stored rounds.
        const Answer signed_in = answer_of(
            client->Post("/api/login", body_of("demo@quorvane.test", demo), "application/json"));
        QCOMPARE(signed_in.status, 200);
        QCOMPARE(signed_in.body["success"], Json(true));
        const QString email = new_email();
        QCOMPARE(answer_of(client->Post("/api/signup", signup_body(email, strong_password),
                                        "application/json"))
                     .status,
                 201);
        // A new account on the quick server stores 1000 rounds.
        QCOMPARE(rounds_of(folder, email), 1000);
        // The password matched: the account only lacks its verification.
        QCOMPARE(error_of(answer_of(client->Post("/api/login", body_of(email, strong_password),
                                                 "application/json"))),
                 QStringLiteral("Please verify your email address before signing in"));
    }

    // One round, the fewest the stand-in may be started with, makes a hash that signs in.
    void a_hash_of_one_round_signs_in() {
        // This server is started with no data folder argument.
        StandinProcess single({"--hashing-rounds", "1"});
        const int single_port = single.wait_until_listening();
        QVERIFY(single_port > 0);
        const QString demo = single.printed_value("Demo password");
        QVERIFY(!demo.isEmpty());
        const Answer signed_in = answer_of(
            client_from(single_port, new_address())
                ->Post("/api/login", body_of("demo@quorvane.test", demo), "application/json"));
        QCOMPARE(signed_in.status, 200);
        QCOMPARE(signed_in.body["success"], Json(true));
    }

    // Six passwords, each breaking one rule, or none for the last, are tried at sign-up and on the
    // reset page, making 12 rows. "Abcdefg1-" differs from the accepted "Abcdefg1?" only in its
    // last character, so '-' is not counted as a special character while '?' and '!' are.
    void new_passwords_hold_to_the_sign_up_rules_data() {
        QTest::addColumn<bool>("on_reset_page");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: accepted
        const std::array<std::pair<const char*, const char*>, 6> cases{{
            {"Aa1!", "Password must be at least 8 characters"},
            {"abcdefg1!", "Password must contain at least one uppercase letter"},
            {"ABCDEFG1!", "Password must contain at least one lowercase letter"},
            {"Abcdefgh!", "Password must contain at least one number"},
            {"Abcdefg1-", "Password must contain at least one special character"},
            {"Abcdefg1?", ""},
        }};
        for (const bool on_reset_page : {false, true})
            for (const auto& [password, error] : cases)
                QTest::addRow("%s, %s", on_reset_page ? "reset page" : "sign-up", password)
                    << on_reset_page << QString::fromUtf8(password) << QString::fromUtf8(error);
    }
    // At sign-up, a broken rule is answered with 200 and the error in the body, and an accepted
    // password with 201. On the reset page, a broken rule gives 400 with the error in the page,
    // and the link stays usable.
    void new_passwords_hold_to_the_sign_up_rules() {
        QFETCH(bool, on_reset_page);
        QFETCH(QString, password);
        QFETCH(QString, error);
        const QString email = new_email();
        if (!on_reset_page) {
            const Answer signed_up = post("/api/signup", signup_body(email, password));
            QCOMPARE(signed_up.status, error.isEmpty() ? 201 : 200);
            QCOMPARE(error_of(signed_up), error);
            return;
        }
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        QCOMPARE(post("/api/forgot-password", Json{{"email", email.toStdString()}}.dump()).status,
                 200);
        const std::string link = latest_link("reset");
        const auto form = get(link);
        QCOMPARE(form.first, 200);
        // The form lists the rules before any password is sent.
        QVERIFY(form.second.find("• At least one uppercase letter (A-Z)") != std::string::npos);
        const auto [status, page] = reset(link, password);
        QCOMPARE(status, error.isEmpty() ? 200 : 400);
        if (error.isEmpty())
            return;
        QVERIFY2(page.find(error.toStdString()) != std::string::npos, page.c_str());
        QCOMPARE(get(link).first, 200); // the link still holds for another try
    }

    // Sign-up, reset request and verification resend, each limited per account and per address,
    // make six rows.
    void sign_ups_and_mails_are_limited_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("one_account");
        QTest::addColumn<QString>("reason");
        const std::array<std::pair<const char*, const char*>, 3> limited{{
            {"/api/signup", "Too many sign-up attempts"},
            {"/api/forgot-password", "Too many password reset requests"},
            {"/api/resend-verification", "Too many verification email requests"},
        }};
        for (const auto& [path, reason] : limited)
            for (const bool one_account : {false, true})
                QTest::addRow("%s, per %s", path, one_account ? "account" : "address")
                    << QString::fromUtf8(path) << one_account << QString::fromUtf8(reason);
    }
    // For the mail requests, two unverified accounts are signed up first from fresh addresses.
    // Five attempts are accepted, then a sixth from the address on the account is refused without
    // sending mail. Per account, the five come from fresh addresses on that account; per address,
    // they come from one address on fresh emails.
    void sign_ups_and_mails_are_limited() {
        QFETCH(QString, path);
        QFETCH(bool, one_account);
        QFETCH(QString, reason);
        const bool signing_up = path == QStringLiteral("/api/signup");
        // Accounts still to verify, which both kinds of mail reach.
        const QString account = new_email();
        const QString other_account = new_email();
        if (!signing_up)
            for (const QString& email : {account, other_account})
                QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        const std::string address = new_address();
        const auto attempt = [&](const QString& email, const std::string& from) {
            return post(path.toStdString(),
                        signing_up ? signup_body(email, strong_password)
                                   : Json{{"email", email.toStdString()}}.dump(),
                        from);
        };
        for (int i = 0; i < 5; ++i) {
            const Answer taken =
                one_account ? attempt(account, new_address()) : attempt(new_email(), address);
            // A repeated sign-up or a mail request may be answered 200 rather than 201, so either
            // is taken.
            QVERIFY2(taken.status == 200 || taken.status == 201, taken.body.dump().c_str());
        }
        const qsizetype mails_before = mail_count();
        // Per account, this account has reached its limit; per address, this address has.
        const Answer refused = attempt(account, address);
        QCOMPARE(refused.status, 429);
        const int wait = QString::fromStdString(refused.retry_after).toInt();
        QVERIFY2(wait >= 1 && wait <= 60, refused.retry_after.c_str());
        QCOMPARE(error_of(refused),
                 QStringLiteral("%1. Please try again in %2 seconds.").arg(reason).arg(wait));
        QCOMPARE(mail_count(), mails_before);
        // The other side of the limit is untouched: the address on another account, or the
        // account from another address. A refused sign-up created nothing.
        const Answer other =
            one_account ? attempt(other_account, address) : attempt(account, new_address());
        // In per-address sign-up the account was never created, since the loop used fresh emails
        // and the refused attempt made nothing, so this sign-up gives 201.
        QCOMPARE(other.status, signing_up ? 201 : 200);
        // Exactly one mail was sent, for the request that was let through.
        QCOMPARE(mail_count(), mails_before + 1);
    }

    // Three paths at 1024, 1025 and 6000000 characters, with the 6000000-character row left out
    // for the reset form, make eight rows.
    void passwords_beyond_1024_characters_are_refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("length");
        // The reset form is sent URL-encoded, which the server takes only up to 8 KB.
        for (const QString path : {"/api/signup", "/api/login", "/reset-password"})
            for (const int length : {1024, 1025, 6000000})
                if (length < 8000 || path.startsWith(QStringLiteral("/api/")))
                    QTest::addRow("%s, %d characters", qPrintable(path), length) << path << length;
    }
    // The password is "Aa1!" padded with 'x' to exactly length characters, so it meets every rule
    // but the length bound. At 1024 characters, sign-up gives 201, sign-in fails only on the wrong
    // password with 200, and the reset succeeds. Above that, each answers 400 with the too-long
    // error.
    void passwords_beyond_1024_characters_are_refused() {
        QFETCH(QString, path);
        QFETCH(int, length);
        const QString password = QStringLiteral("Aa1!") + QString(length - 4, u'x');
        const bool refused = length > 1024;
        const QString too_long = QStringLiteral("The password is longer than 1024 characters");
        const QString email = new_email();
        if (path == QStringLiteral("/api/signup")) {
            const Answer signed_up = post("/api/signup", signup_body(email, password));
            QCOMPARE(signed_up.status, refused ? 400 : 201);
            QCOMPARE(error_of(signed_up), refused ? too_long : QString());
            return;
        }
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
        if (path == QStringLiteral("/api/login")) {
            const Answer signed_in = post("/api/login", body_of(email, password));
            QCOMPARE(signed_in.status, refused ? 400 : 200);
            QCOMPARE(error_of(signed_in),
                     refused ? too_long : QStringLiteral("Invalid email or password"));
            return;
        }
        QCOMPARE(post("/api/forgot-password", Json{{"email", email.toStdString()}}.dump()).status,
                 200);
        const auto [status, page] = reset(latest_link("reset"), password);
        QCOMPARE(status, refused ? 400 : 200);
        // The too-long text appears in the page exactly when the password is refused.
        QCOMPARE(page.find(too_long.toStdString()) != std::string::npos, refused);
    }

    // Each row names a symbolic link made in a new data folder, whether it points to a folder or a
    // file outside, the folder's mode, and the expected start-up error with %1 left for that
    // folder.
    void links_in_the_data_folder_stop_the_start_data() {
        QTest::addColumn<QString>("link"); // in the data folder, to a folder or file outside it
        QTest::addColumn<bool>("to_folder");
        QTest::addColumn<int>("folder_mode");
        QTest::addColumn<QString>("error"); // %1: the data folder
        const QString followed =
            QStringLiteral("%1/%2 is a symbolic link; the stand-in follows no link in its data "
                           "folder");
        // The two-argument arg fills %1 with "%1" and %2 with the name, so the text becomes
        // "%1/outbox is a symbolic link; …", its %1 filled with the folder later.
        QTest::newRow("outbox") << "outbox" << true << 0700 << followed.arg("%1", "outbox");
        QTest::newRow("database") << "accounts.sqlite" << false << 0700
                                  << followed.arg("%1", "accounts.sqlite");
        QTest::newRow("journal") << "accounts.sqlite-journal" << false << 0700
                                 << followed.arg("%1", "accounts.sqlite-journal");
        QTest::newRow("mail") << "outbox/0001-reset.eml" << false << 0700
                              << followed.arg("%1", "outbox/0001-reset.eml");
        // The folder is writable by everyone and also holds a link, yet the expected error is
        // about the mode, so that check is reported first.
        QTest::newRow("folder writable by others")
            << "outbox" << true << 0777
            << QStringLiteral("The data folder %1 can be changed by other users; make it writable "
                              "by its owner only");
    }
    // Builds the data folder with one symbolic link to an outside folder or file, then starts a
    // server on it. The server must exit with code 1 and print only the expected error, prefixed
    // with its program name. The outside target must keep its mode and content, so nothing was
    // written or changed through the link.
    void links_in_the_data_folder_stop_the_start() {
        QFETCH(QString, link);
        QFETCH(bool, to_folder);
        QFETCH(int, folder_mode);
        QFETCH(QString, error);
        // The row's tag with spaces turned into dashes names its folders, e.g.
        // "linked-folder-writable-by-others", so rows never share a folder.
        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QString folder = temporary.filePath(QStringLiteral("linked-") + name);
        const QString outside = temporary.filePath(QStringLiteral("outside-") + name);
        // Creates the parent of the link: for "outbox/0001-reset.eml" this is folder/outbox, for
        // "outbox" the folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(QDir(folder).filePath(link)).path()));
        if (to_folder) {
            QVERIFY(QDir().mkdir(outside));
        } else {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside\n");
        }
        // Set explicitly, so a change made through the link would show against a known mode.
        const int outside_mode = to_folder ? 0755 : 0644;
        QCOMPARE(::chmod(QFile::encodeName(outside).constData(), mode_t(outside_mode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folder_mode)), 0);
        QVERIFY(QFile::link(outside, QDir(folder).filePath(link)));

        // Separate channels keep standard error readable here, not forwarded.
        StandinProcess refused({"--data", folder}, QProcess::SeparateChannels);
        QVERIFY(refused.process.waitForFinished(60000));
        QCOMPARE(refused.process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(refused.process.readAllStandardError()).trimmed(),
                 QStringLiteral("quorvane-standin: ") + error.arg(folder));
        QCOMPARE(permissions_of(outside), outside_mode);
        if (to_folder)
            QVERIFY(QDir(outside).isEmpty());
        else
            QCOMPARE(file_content(outside), QByteArray("outside\n"));
    }

    // A trigger makes every insert into link_tokens fail, so the sign-up fails after its account
    // row would be written. The trigger is dropped before any check, so a failing check cannot
    // leave it in place. The same email then signs up with 201, which shows the failed attempt
    // stored no account.
    void a_sign_up_writes_its_account_and_link_together() {
        const QString email = new_email();
        run_sql("CREATE TRIGGER refuse_links BEFORE INSERT ON link_tokens "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const Answer failed = post("/api/signup", signup_body(email, strong_password));
        run_sql("DROP TRIGGER refuse_links");
        QCOMPARE(failed.status, 500);
        QCOMPARE(post("/api/signup", signup_body(email, strong_password)).status, 201);
    }

    // The four endpoints that take a JSON body, one row each.
    void a_body_that_is_not_utf8_json_is_named_so_data() {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {"/api/login", "/api/signup", "/api/forgot-password", "/api/resend-verification"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }
    void a_body_that_is_not_utf8_json_is_named_so() {
        QFETCH(QString, path);
        // The email holds bytes that never occur in UTF-8 text.
        const Answer refused = post(path.toStdString(), "{\"email\": \"\xff\xfe@example.com\"}");
        QCOMPARE(refused.status, 400);
        QCOMPARE(error_of(refused), QStringLiteral("The request body is not valid UTF-8 JSON"));
    }

private:
    // Each call a new address, so that the limits of one test never reach another.
    std::string new_address() {
        ++addresses;
        return "127.0." + std::to_string(1 + addresses / 250) + "." +
               std::to_string(1 + addresses % 250);
    }

    QString new_email() { return QStringLiteral("user%1@example.com").arg(++emails); }

    // From a new address unless from names one.
    Answer post(const std::string& path, const std::string& body, std::string from = {}) {
        // A new client per request, so each request uses its own connection from the chosen
        // address.
        const auto client = client_from(port, from.empty() ? new_address() : from);
        return answer_of(client->Post(path, body, "application/json"));
    }

    std::pair<int, std::string> get(const std::string& path_and_query) const {
        const auto answer = client_from(port, "127.0.0.1")->Get(path_and_query);
        return answer ? std::pair(answer->status, answer->body) : std::pair(0, std::string());
    }

    // Posts the reset form URL-encoded, with the token taken as everything after "token=" in the
    // link.
    std::pair<int, std::string> reset(const std::string& link, const QString& password) const {
        const httplib::Params fields{{"token", link.substr(link.find("token=") + 6)},
                                     {"password", password.toStdString()}};
        const auto answer = client_from(port, "127.0.0.1")->Post("/reset-password", fields);
        return answer ? std::pair(answer->status, answer->body) : std::pair(0, std::string());
    }

    // The path and query of the link in the newest outbox mail of that kind.
    std::string latest_link(const QString& kind) const {
        // Mail names end in "-<kind>.eml" and sort in send order, so the last match is the newest.
        const QDir outbox(QDir(data_folder).filePath("outbox"));
        const QStringList mails = outbox.entryList({"*-" + kind + ".eml"}, QDir::Files, QDir::Name);
        if (mails.isEmpty())
            return {};
        // The capture is the path and query after the scheme, host and port, ending at the first
        // whitespace; it is empty when no link is found.
        const auto match =
            QRegularExpression(QStringLiteral("https://127\\.0\\.0\\.1:\\d+(/\\S+)"))
                .match(QString::fromUtf8(file_content(outbox.filePath(mails.last()))));
        return match.captured(1).toStdString();
    }

    qsizetype mail_count() const {
        // Counts only .eml files, so other files in the outbox are not counted.
        return QDir(QDir(data_folder).filePath("outbox")).entryList({"*.eml"}, QDir::Files).size();
    }

    static QByteArray file_content(const QString& path) {
        QFile file(path);
        // An empty array when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The first column of what query (with email bound) finds in folder's account store.
    static QVariantList column_of(const QString& folder, const QString& query_text,
                                  const QString& email) {
        // Returns an empty list when the file cannot be opened or the query fails.
        QVariantList values;
        {
            // A named connection so the default connection is not touched.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "column");
            database.setDatabaseName(QDir(folder).filePath("accounts.sqlite"));
            const bool opened = database.open();
            QSqlQuery query(database);
            query.prepare(query_text);
            query.addBindValue(email);
            if (opened && query.exec())
                while (query.next())
                    values << query.value(0);
        }
        // The block above has already destroyed the database and query handles, as removeDatabase
        // needs.
        QSqlDatabase::removeDatabase("column");
        return values;
    }

    // The rounds of the account's stored hash; 0 when it has none.
    static int rounds_of(const QString& folder, const QString& email) {
        const QVariantList rounds =
            column_of(folder, "SELECT iterations FROM accounts WHERE email = ?", email);
        // The first stored row's rounds value.
        return rounds.isEmpty() ? 0 : rounds.first().toInt();
    }

    // The kinds of the account's stored links, in order.
    static QStringList link_kinds_of(const QString& folder, const QString& email) {
        QStringList kinds;
        for (const QVariant& kind :
             column_of(folder, "SELECT kind FROM link_tokens WHERE email = ? ORDER BY kind", email))
            kinds << kind.toString();
        return kinds;
    }

    // Runs one statement on the shared server's database while that server runs, failing the test
    // with SQLite's error text.
    void run_sql(const QString& statement) const {
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "test");
            database.setDatabaseName(QDir(data_folder).filePath("accounts.sqlite"));
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        // The handles were destroyed at the end of the block, before the connection is removed.
        QSqlDatabase::removeDatabase("test");
    }

    // Holds every folder the tests make, removed when the test object is destroyed.
    QTemporaryDir temporary;
    QString data_folder;
    // The shared server; reset in cleanupTestCase.
    std::unique_ptr<StandinProcess> standin;
    int port = 0;
    QString demo_password;
    // Counters behind new_address and new_email; they only grow, so no address or email is reused
    // during a run.
    int addresses = 0;
    int emails = 0;
};

// Runs the suite with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestStandinAccounts)
#include "test_standin_accounts.moc"
