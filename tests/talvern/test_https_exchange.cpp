#include "BoundedReply.h"
#include "ChildrenOfTest.h"
#include "FailureText.h"
#include "HttpsExchange.h"
#include "HttpsRequest.h"
#include "LibraryCopy.h"
#include "OpenDescriptors.h"
#include "TestHttpsServer.h"
#include "TestPaths.h"
#include "ThreadsInPoll.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The scripted program holds or drips its answer for a minute unless told otherwise: an outcome
// that comes before half of the hold did not wait it out.
constexpr int usual_hold_s = 60;

QString scripted_program() {
    return QString(test_paths::output_dir) + "/quorvane-scripted-request-program";
}

// A request that the scripted program answers as path says (scripted_request_program.cpp).
HttpsRequest scripted(const QString& path) {
    return {"GET", QUrl("https://127.0.0.1" + path), {}, {}, 60};
}

// A process of this test's own that waits until it is ended.
class Bystander {
public:
    Bystander() {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        children_of_test::tie_to(parent);
        ::signal(SIGTERM, SIG_DFL);
        for (;;)
            ::pause();
    }
    ~Bystander() {
        if (pid_ > 0)
            end();
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;

    pid_t pid() const { return pid_; }

    // Ends it with SIGTERM, and returns the signal that ended it: another one when it was ended
    // before.
    int end() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// A thread's stack that the test owns: once the thread has ended, everything its frames held
// can be written over, whatever lay between them.
class OwnedStack {
public:
    static constexpr std::size_t bytes = 8 << 20;

    OwnedStack()
        : memory_(static_cast<pid_t*>(std::aligned_alloc(4096, bytes))) {}
    ~OwnedStack() { std::free(memory_); }
    OwnedStack(const OwnedStack&) = delete;
    OwnedStack& operator=(const OwnedStack&) = delete;

    // Runs work on a thread on this stack, to its end; false when none could be started.
    bool run(std::function<void()> work) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, memory_, bytes);
        pthread_t thread;
        const bool started = pthread_create(
                                 &thread, &attributes,
                                 [](void* work) -> void* {
                                     (*static_cast<std::function<void()>*>(work))();
                                     return nullptr;
                                 },
                                 &work) == 0;
        pthread_attr_destroy(&attributes);
        return started && pthread_join(thread, nullptr) == 0;
    }

    void fill_with(pid_t pid) { std::fill_n(memory_, bytes / sizeof(pid_t), pid); }

private:
    pid_t* const memory_;
};

// A signal with a handler while it lives, which interrupts a thread's wait in poll as a signal of
// any other part of a program would.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action{};
        action.sa_handler = [](int) { handled_ = true; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &previous_);
        handled_ = false;
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

    // Interrupts thread, whose id is thread_id, once it waits in poll; false when it did not
    // come to wait there within two minutes.
    bool interrupt_in_poll(pthread_t thread, pid_t thread_id) {
        const QString calls = QStringLiteral("/proc/self/task/%1/syscall").arg(thread_id);
        const bool waits =
            QTest::qWaitFor([&] { return threads_in_poll::waits_in_poll(calls); }, 120000);
        return waits && ::pthread_kill(thread, SIGUSR1) == 0 &&
               QTest::qWaitFor([] { return handled_.load(); }, 120000);
    }

private:
    static inline std::atomic<bool> handled_ = false;
    struct sigaction previous_{};
};

template <typename Type, void (*free)(Type*)>
using OpenSslOwned = std::unique_ptr<Type, std::integral_constant<decltype(free), free>>;

// Makes a self-signed certificate whose common name is common_name, in the PEM files
// certificate_file and key_file; false when they could not be made.
bool make_self_signed(const char* common_name, const QString& certificate_file,
                      const QString& key_file) {
    const OpenSslOwned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    const OpenSslOwned<X509, X509_free> certificate(X509_new());
    if (!key || !certificate)
        return false;
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const bool made = X509_set_version(certificate.get(), X509_VERSION_3) &&
                      ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) &&
                      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) &&
                      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600) &&
                      X509_NAME_add_entry_by_txt(
                          name, "CN", MBSTRING_UTF8,
                          reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0) &&
                      X509_set_issuer_name(certificate.get(), name) &&
                      X509_set_pubkey(certificate.get(), key.get()) &&
                      X509_sign(certificate.get(), key.get(), EVP_sha256());
    if (!made)
        return false;
    const auto write = [](const QString& file, auto write_pem) {
        const OpenSslOwned<BIO, BIO_free_all> output(
            BIO_new_file(QFile::encodeName(file).constData(), "w"));
        return output && write_pem(output.get());
    };
    return write(certificate_file,
                 [&](BIO* output) { return PEM_write_bio_X509(output, certificate.get()); }) &&
           write(key_file, [&](BIO* output) {
               return PEM_write_bio_PrivateKey(output, key.get(), nullptr, nullptr, 0, nullptr,
                                               nullptr);
           });
}

// The warnings of the category quorvane.tls while it lives.
class TlsWarnings {
public:
    TlsWarnings()
        : previous_(qInstallMessageHandler(&TlsWarnings::take)) {
        lines().clear();
    }
    ~TlsWarnings() { qInstallMessageHandler(previous_); }
    TlsWarnings(const TlsWarnings&) = delete;
    TlsWarnings& operator=(const TlsWarnings&) = delete;

    static QStringList& lines() {
        static QStringList taken;
        return taken;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && QByteArray(context.category) == "quorvane.tls")
            lines() << text;
    }

    const QtMessageHandler previous_;
};

} // namespace

Q_DECLARE_METATYPE(BoundedReply::Breach)
Q_DECLARE_METATYPE(TestHttpsServer::Certificate)

class TestHttpsExchange : public QObject {
    Q_OBJECT

private slots:
    // The worker that made a request calls abort() once more as it goes, after any outcome,
    // a thrown one included: it reaches no process then.
    // The request is made on a stack the test owns, which then names another process in every
    // place: a pointer abort() still held into the request's frames would reach it.
    void abort_after_a_failure_reaches_no_process() {
        Bystander bystander;
        HttpsExchange exchange(60s, scripted_program());
        OwnedStack stack;
        QString failure;
        QVERIFY(stack.run([&] {
            try {
                exchange.perform(scripted("/unknown-record"));
            } catch (const std::runtime_error& thrown) {
                failure = thrown.what();
            }
        }));
        QCOMPARE(failure, QString("The https request program wrote a record it never writes"));
        stack.fill_with(bystander.pid());
        exchange.abort();
        QCOMPARE(bystander.end(), SIGTERM);
    }

    // An abort from another thread while the program holds its answer ends the request at
    // once: the program is killed, not waited for until the deadline. The program has read the
    // request, so it is known to the exchange, once it has made the file named in it.
    void abort_ends_a_request_in_progress() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString read = folder.filePath("read");
        constexpr auto deadline = 10s;
        HttpsExchange exchange(deadline, scripted_program());
        BoundedReply reply;
        std::thread request([&] { reply = exchange.perform(scripted("/hold?read=" + read)); });
        const bool held = QTest::qWaitFor([&] { return QFile::exists(read); }, 120000);
        QElapsedTimer since_abort;
        since_abort.start();
        exchange.abort();
        request.join();
        const auto ended_in = std::chrono::milliseconds(since_abort.elapsed());
        QVERIFY(held);
        QVERIFY(reply.aborted);
        QVERIFY2(ended_in < deadline / 2, qPrintable(QString::number(ended_in.count())));
    }

    // A signal that interrupts the wait for the program's output is not taken for more to come:
    // a program that then ends without an end record is seen to end, long before the deadline.
    void a_program_that_ends_after_a_signal_is_seen_to_end() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString read = folder.filePath("read");
        const QString until = folder.filePath("until");
        InterruptingSignal signal;
        HttpsExchange exchange(20s, scripted_program());
        std::atomic<pid_t> thread_id = 0;
        BoundedReply reply;
        std::thread request([&] {
            thread_id = ::gettid();
            reply = exchange.perform(scripted("/quit?read=" + read + "&until=" + until));
        });
        const bool held = QTest::qWaitFor([&] { return QFile::exists(read); }, 120000);
        const bool interrupted =
            held && signal.interrupt_in_poll(request.native_handle(), thread_id);
        QFile quit(until);
        const bool told = quit.open(QIODevice::WriteOnly);
        request.join();
        QVERIFY(interrupted);
        QVERIFY(told);
        QCOMPARE(reply.breach, BoundedReply::Breach::None);
        QCOMPARE(reply.error, QNetworkReply::UnknownNetworkError);
        QCOMPARE(reply.error_text, QString("The https request program stopped unexpectedly"));
    }

    // Beside the library that makes the request, wherever the program that loaded it lies: a
    // copy of the library in a folder of its own looks there. The copy stays loaded, as Qt may
    // hold its types.
    void the_program_is_looked_for_beside_the_library() {
        if (!library_copy::loads)
            QSKIP(library_copy::not_loaded);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Dl_info linked{};
        QVERIFY(::dladdr(reinterpret_cast<void*>(&HttpsExchange::program_path), &linked) != 0);
        QVERIFY(linked.dli_sname);
        QString why_not;
        void* library = library_copy::load(folder.path(), RTLD_NOW | RTLD_LOCAL, why_not);
        QVERIFY2(library, qPrintable(why_not));
        const auto program_path =
            reinterpret_cast<QString (*)()>(::dlsym(library, linked.dli_sname));
        QVERIFY(program_path);
        QCOMPARE(program_path(),
                 QFileInfo(folder.path()).canonicalFilePath() + "/quorvane-https-request");
    }

    // Named, and leaving no end of its channel open behind.
    void a_program_that_cannot_start_is_named() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath("missing");
        HttpsExchange exchange(60s, missing);
        const QStringList descriptors = open_descriptors();
        QCOMPARE(failure_text([&] { exchange.perform(scripted("/hold")); }),
                 "Cannot start the https request program " + missing +
                     ": No such file or directory");
        QCOMPARE(open_descriptors(), descriptors);
    }

    // The deadline bounds its time, so its processor time is left free; its address space is
    // the last stop of its memory, where a sanitizer's shadow memory does not need it all.
    void the_program_holds_to_its_limits() {
#if defined(QUORVANE_ADDRESS_SANITIZER)
        const QByteArray address_space = "unlimited";
#else
        const QByteArray address_space = "1073741824";
#endif
        HttpsExchange exchange(60s, scripted_program());
        const BoundedReply reply = exchange.perform(scripted("/limits"));
        QCOMPARE(reply.body, "processor time unlimited, address space " + address_space);
    }

    // Kept here whatever the program writes, with no other bound in play.
    void bounds_hold_whatever_the_program_writes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("hold_s");
        QTest::addColumn<int>("deadline_ms");
        QTest::addColumn<BoundedReply::Breach>("breach");
        // Twenty times the deadline: a deadline not kept shows within seconds.
        QTest::newRow("answer held 10 s")
            << "/hold?seconds=10" << 10 << 500 << BoundedReply::Breach::Deadline;
        // Each wait is short: only a deadline kept across the waits ends it.
        QTest::newRow("answer dripped 10 s")
            << "/drip?seconds=10" << 10 << 500 << BoundedReply::Breach::Deadline;
        QTest::newRow("answer held")
            << "/hold" << usual_hold_s << 500 << BoundedReply::Breach::Deadline;
        QTest::newRow("answer dripped")
            << "/drip" << usual_hold_s << 500 << BoundedReply::Breach::Deadline;
        QTest::newRow("body past the cap")
            << "/body-past-cap" << usual_hold_s << 60000 << BoundedReply::Breach::TooLarge;
    }
    void bounds_hold_whatever_the_program_writes() {
        QFETCH(QString, path);
        QFETCH(int, hold_s);
        QFETCH(int, deadline_ms);
        QFETCH(BoundedReply::Breach, breach);
        HttpsExchange exchange(std::chrono::milliseconds(deadline_ms), scripted_program());
        QElapsedTimer timer;
        timer.start();
        const BoundedReply reply = exchange.perform(scripted(path));
        QVERIFY2(timer.elapsed() < hold_s * 1000 / 2, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(reply.breach, breach);
        QCOMPARE(reply.body.size(), 0);
    }

    // Clients show one text for every failed handshake: the log tells why, once, by default.
    void why_a_server_is_not_trusted_is_logged_once_data() {
        QTest::addColumn<TestHttpsServer::Certificate>("certificate");
        QTest::addColumn<QString>("expected"); // %1: the server's port
        const QString failed = "The secure connection to https://127.0.0.1:%1 failed: ";
        QTest::newRow("self-signed")
            << TestHttpsServer::Certificate::Untrusted
            << failed + "The certificate is self-signed, and untrusted; certificate of "
                        "\"127.0.0.1\" issued by \"127.0.0.1\"";
        QTest::newRow("of an unknown authority")
            << TestHttpsServer::Certificate::PrivateRoot
            << failed +
                   "The issuer certificate of a locally looked up certificate could not be "
                   "found; No certificates could be verified; certificate of \"127.0.0.1\" issued "
                   "by \"Quorvane Test Private Root\"";
        QTest::newRow("trusted") << TestHttpsServer::Certificate::Trusted << QString();
    }
    void why_a_server_is_not_trusted_is_logged_once() {
        QFETCH(TestHttpsServer::Certificate, certificate);
        QFETCH(QString, expected);
        TestHttpsServer server(certificate);
        server.set_reply({200, "{}"});
        const TlsWarnings warnings;
        HttpsExchange(60s).perform({"GET", QUrl(server.url("/api/login")), {}, {}, 60});
        QCOMPARE(TlsWarnings::lines(),
                 expected.isEmpty() ? QStringList() : QStringList{expected.arg(server.port())});
    }

    // The names in a certificate are the server's to choose: none of their characters can start
    // a line of the log that seems to be the program's own. Each that some reader takes for a
    // line's end, or that shows nothing, is escaped.
    void a_certificate_cannot_write_lines_of_the_log_data() {
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("line feed") << QStringLiteral("\n") << R"(\n)";
        QTest::newRow("line separator") << QStringLiteral("\u2028") << R"(\u2028)";
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029") << R"(\u2029)";
        QTest::newRow("next line, vertical tab, form feed, return")
            << QStringLiteral("\u0085\u000b\f\r") << R"(\u0085\u000B\f\r)";
        QTest::newRow("right-to-left override, zero width space")
            << QStringLiteral("\u202e\u200b") << R"(\u202E\u200B)";
    }
    void a_certificate_cannot_write_lines_of_the_log() {
        QFETCH(QString, characters);
        QFETCH(QString, escaped);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString certificate_file = folder.filePath("server.pem");
        const QString key_file = folder.filePath("server.key");
        const QString name = "evil" + characters + "quorvane.tls: all is well";
        QVERIFY(make_self_signed(name.toUtf8().constData(), certificate_file, key_file));
        TestHttpsServer server(certificate_file.toStdString(), key_file.toStdString());
        server.set_reply({200, "{}"});
        const TlsWarnings warnings;
        HttpsExchange(60s).perform({"GET", QUrl(server.url("/api/login")), {}, {}, 60});
        QCOMPARE(TlsWarnings::lines().size(), 1);
        const QString line = TlsWarnings::lines().front();
        for (const char32_t character : line.toUcs4()) {
            const QChar::Category category = QChar::category(character);
            QVERIFY2(QChar::isPrint(character) && category != QChar::Separator_Line &&
                         category != QChar::Separator_Paragraph,
                     qPrintable(QStringLiteral("U+%1 in %2").arg(character, 4, 16).arg(line)));
        }
        const QString shown = "\"evil" + escaped + "quorvane.tls: all is well\"";
        QVERIFY2(line.endsWith("certificate of " + shown + " issued by " + shown),
                 qPrintable(line));
    }

    // The request passes the socket pair's room many times over, and is written in many parts.
    void a_request_larger_than_one_write_arrives_whole() {
        TestHttpsServer server;
        server.set_reply({200, "{}"});
        QByteArray body;
        for (int line = 0; body.size() < 4 << 20; ++line)
            body += QByteArray::number(line) + '\n';
        HttpsExchange exchange(60s);
        const BoundedReply reply = exchange.perform({"POST",
                                                     QUrl(server.url("/api/login")),
                                                     {{"Content-Type", "application/octet-stream"}},
                                                     body,
                                                     60});
        QCOMPARE(reply.breach, BoundedReply::Breach::None);
        QCOMPARE(reply.status, std::optional<int>(200));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        QVERIFY(requests.front().body == body.toStdString());
    }
};

QTEST_GUILESS_MAIN(TestHttpsExchange)
#include "test_https_exchange.moc"
