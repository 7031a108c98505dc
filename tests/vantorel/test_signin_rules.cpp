/*
 * Table-driven Qt tests pin down the sign-in form's text rules: which password rule is reported
 * first, the live checklist, email formats, how the backend address is joined, which values of a
 * reply's "success" count as true, and how server text loses direction controls and is cut. Each
 * *_data slot fills rows that the slot of the same name without the suffix reads with QFETCH. A
 * row's name states the case, and its columns state the expected outcome.
 */
#include "AccountReplies.h"
#include "BackendAddress.h"
#include "PasswordRules.h"

#include <QFloat16>
#include <QTest>

#include <unicode/uchar.h>

namespace {

// Every character that Unicode's Bidi_Control property names, as ICU reads it, each after a
// letter, and the letters alone.
std::pair<QString, QString> every_direction_control_between_letters() {
    std::pair<QString, QString> texts;
    // Scans every code point up to U+10FFFF, so the row follows whatever set the linked ICU
    // reports rather than a list written here.
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point)
        if (u_hasBinaryProperty(code_point, UCHAR_BIDI_CONTROL)) {
            // Each control follows its own 'a', so stripping must leave exactly one 'a' per
            // control found, which is what the second string counts.
            texts.first += u'a' + QString::fromUcs4(&code_point, 1);
            texts.second += u'a';
        }
    return texts;
}

} // namespace

class TestSigninRules : public QObject {
    Q_OBJECT

private slots:
    // Each row expects only the first failed rule's message; the empty password fails every rule
    // yet must name only the length rule.
    void password_strength_reports_the_first_failed_rule_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("Password meets security requirements");
        QTest::newRow("seven characters") << "Ab1!xyz"
                                          << "Password must be at least 8 characters";
        QTest::newRow("eight characters") << "Ab1!wxyz" << ok;
        // Four emoji are eight UTF-16 units but only four characters.
        QTest::newRow("code points, not UTF-16 units")
            << QStringLiteral("A1!a😀😀😀") << "Password must be at least 8 characters";
        // É is the only capital here, so the row expects an accented capital not to satisfy the
        // uppercase rule.
        QTest::newRow("accented capital is no uppercase")
            << QStringLiteral("Éabc123!") << "Password must contain at least one uppercase letter";
        QTest::newRow("no lowercase") << "ABCD123!"
                                      << "Password must contain at least one lowercase letter";
        // These rows expect any Unicode decimal digit to count as a number, one beyond 16 bits
        // included, while superscript two, which is not a decimal digit, does not.
        QTest::newRow("arabic-indic digit") << QStringLiteral("Abcdefg٣!") << ok;
        QTest::newRow("devanagari digit") << QStringLiteral("Abcdefg५!") << ok;
        QTest::newRow("mathematical digit outside the BMP") << QStringLiteral("Abcdefg𝟎!") << ok;
        QTest::newRow("superscript two is no decimal digit")
            << QStringLiteral("Abcdefg²!") << "Password must contain at least one number";
        // The special rule is a fixed set: these rows expect -, _, [ and ] outside it and the
        // double quote inside it.
        QTest::newRow("hyphen and underscore are not special")
            << "Abcdef1-_"
            << "Password must contain at least one special character";
        QTest::newRow("square brackets are not special")
            << "Abcdef1[]"
            << "Password must contain at least one special character";
        QTest::newRow("double quote is special") << "Abcdef1\"" << ok;
        QTest::newRow("all rules fail: only the first is named")
            << ""
            << "Password must be at least 8 characters";
    }
    void password_strength_reports_the_first_failed_rule() {
        QFETCH(QString, password);
        QFETCH(QString, message);
        // valid must be true exactly when the message is the success text, so the rows need no
        // column of their own for it.
        const auto [valid, text] = PasswordRules::check_strength(password);
        QCOMPARE(text, message);
        QCOMPARE(valid, message == u"Password meets security requirements");
    }

    // "abc" passes only the lowercase rule, so the checklist expects one tick among five lines;
    // the empty string expects five crosses.
    void live_check_marks_every_rule() {
        QCOMPARE(
            PasswordRules::live_check_text(QStringLiteral("abc")),
            QStringLiteral("Password Requirements:\n• ❌ Minimum 8 characters\n• ❌ Uppercase "
                           "letter\n• ✅ Lowercase letter\n• ❌ Number\n• ❌ Special character"));
        QCOMPARE(PasswordRules::live_check_text(QString()).count(QStringLiteral("❌")), 5);
        QVERIFY(!PasswordRules::requirements_text().endsWith(u'\n'));
    }

    // The rows expect ASCII characters around a single @, consecutive dots allowed, and a
    // top-level part of at least two letters. The whole string must match, so a trailing line
    // break fails.
    void email_format_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "user@example.com" << true;
        QTest::newRow("capitals and plus") << "User+Tag@Example.COM" << true;
        QTest::newRow("dots in a row") << "a..b@c..de" << true;
        QTest::newRow("one-letter top level") << "user@example.c" << false;
        QTest::newRow("digit in top level") << "user@example.c0m" << false;
        QTest::newRow("no at sign") << "user.example.com" << false;
        QTest::newRow("two at signs") << "a@b@example.com" << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("jürgen@example.com") << false;
        QTest::newRow("trailing line break") << "user@example.com\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email_format() {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(PasswordRules::email_has_valid_format(email), valid);
    }

    void addresses_join_with_one_slash_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::newRow("base with slash") << "https://host:1/"
                                         << "/api/login";
        QTest::newRow("base without slash") << "https://host:1"
                                            << "/api/login";
        QTest::newRow("path without slash") << "https://host:1/"
                                            << "api/login";
        QTest::newRow("many slashes") << "https://host:1//"
                                      << "//api/login";
    }
    void addresses_join_with_one_slash() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QCOMPARE(BackendAddress::join(base, path), QStringLiteral("https://host:1/api/login"));
    }

    // The rows follow succeeded's cases type by type. For numbers only zero is false, 0.0
    // included; texts and containers are false only when empty; null, a missing field or a reply
    // that is not an object give false.
    void success_field_truth_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("success");
        QTest::newRow("true") << R"({"success": true})" << true;
        QTest::newRow("one") << R"({"success": 1})" << true;
        QTest::newRow("text") << R"({"success": "yes"})" << true;
        QTest::newRow("list") << R"({"success": [0]})" << true;
        QTest::newRow("object") << R"({"success": {"a": 1}})" << true;
        QTest::newRow("false") << R"({"success": false})" << false;
        QTest::newRow("zero") << R"({"success": 0.0})" << false;
        QTest::newRow("empty text") << R"({"success": ""})" << false;
        QTest::newRow("empty list") << R"({"success": []})" << false;
        QTest::newRow("null") << R"({"success": null})" << false;
        QTest::newRow("absent") << R"({})" << false;
        QTest::newRow("not an object") << R"([1])" << false;
    }
    void success_field_truth() {
        QFETCH(QString, reply);
        QFETCH(bool, success);
        // The reply is parsed from its text, so each row states the JSON exactly as a server would
        // send it.
        QCOMPARE(AccountReplies::succeeded(Json::parse(reply.toStdString())), success);
    }

    // user_of must give an object in all three cases: the record itself, and an empty object both
    // when "user" is missing and when it is a string.
    void user_record_is_always_an_object() {
        QCOMPARE(AccountReplies::user_of(Json{{"user", {{"email", "a@b.cd"}}}}),
                 Json({{"email", "a@b.cd"}}));
        QCOMPARE(AccountReplies::user_of(Json::object()), Json::object());
        QCOMPARE(AccountReplies::user_of(Json{{"user", "a@b.cd"}}), Json::object());
    }

    // Rows trace the cut at 300 units and 3 lines after controls are removed. 150 emoji are 300
    // units and stay whole. 150 CJK characters plus 'a' are 301 units; unit 300 is the low half of
    // a pair, so the cut falls at 300. 299 letters then an emoji would split the pair, so the cut
    // moves back to 299.
    void server_texts_lose_direction_controls_and_are_cut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("override") << QStringLiteral("\u202Eabc\u202C") << "abc";
        QTest::newRow("embeddings") << QStringLiteral("\u202Aa\u202Bb\u202Dc") << "abc";
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << "abc";
        QTest::newRow("marks") << QStringLiteral("a\u200Eb\u200Fc\u061C") << "abc";
        const auto [controls, letters] = every_direction_control_between_letters();
        QTest::newRow("every control Unicode names") << controls << letters;
        QTest::newRow("right-to-left letters stay")
            << QStringLiteral("שלום عالم") << QStringLiteral("שלום عالم");
        QTest::newRow("300 characters whole") << QString(300, u'a') << QString(300, u'a');
        QTest::newRow("301 characters cut") << QString(301, u'a') << QString(300, u'a') + "…";
        // The override is removed before the length is measured, so the 300 letters after it still
        // fit.
        QTest::newRow("controls do not count")
            << QStringLiteral("\u202E") + QString(300, u'a') << QString(300, u'a');
        QTest::newRow("no half of a pair")
            << QString(299, u'a') + QStringLiteral("😀b") << QString(299, u'a') + "…";
        // A character beyond 16 bits counts two units.
        QTest::newRow("emoji at the bound whole")
            << QStringLiteral("😀").repeated(150) << QStringLiteral("😀").repeated(150);
        QTest::newRow("CJK beyond 16 bits one past cut")
            << QStringLiteral("𠀀").repeated(150) + "a" << QStringLiteral("𠀀").repeated(150) + "…";
        QTest::newRow("math letters one past cut")
            << QStringLiteral("𝐀").repeated(151) << QStringLiteral("𝐀").repeated(150) + "…";
        QTest::newRow("three lines whole") << "one\ntwo\nthree"
                                           << "one\ntwo\nthree";
        QTest::newRow("300 lines cut after three")
            << QStringLiteral("line\n").repeated(300) << "line\nline\nline…";
        // \r, U+2028 and U+2029 each end a line, so the third break, U+2029, is where the cut
        // falls.
        QTest::newRow("every kind of line break")
            << QStringLiteral("a\rb\u2028c\u2029d") << QStringLiteral("a\rb\u2028c…");
        // A \n right after \r is not counted again, so each \r\n is one break and the third one
        // cuts before d.
        QTest::newRow("carriage return and line feed break one line") << "a\r\nb\r\nc\r\nd"
                                                                      << "a\r\nb\r\nc…";
        QTest::newRow("empty lines count") << "\n\n\nd"
                                           << "\n\n…";
        // 299 letters and a line break fill 300 units with only one break seen, so length ends the
        // text first and the ellipsis follows the break.
        QTest::newRow("lines and length, whichever ends first")
            << QString(299, u'a') + "\nb\nc" << QString(299, u'a') + "\n…";
    }
    void server_texts_lose_direction_controls_and_are_cut() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(AccountReplies::server_text(text), shown);
    }

    // Each reply path is fed an error that starts with a right-to-left override and must show it
    // without the control. With 5 of 5 attempts used no remaining-attempts line is added, and an
    // error that is an array is dumped as JSON text before being cleaned.
    void every_server_text_is_shown_as_server_text() {
        const std::string override = "\u202E!";
        const Json refused{{"success", false}, {"error", override}};
        QCOMPARE(*AccountReplies::login_failure_text(refused, 5, 5), QStringLiteral("!"));
        QCOMPARE(AccountReplies::signup_text(refused), QStringLiteral("❌ !"));
        QCOMPARE(AccountReplies::signup_text({{"error", {override}}}),
                 QStringLiteral("❌ [\"!\"]"));
        QCOMPARE(*AccountReplies::password_reset_text(refused), QStringLiteral("❌ !"));
        QCOMPARE(*AccountReplies::verification_text(refused), QStringLiteral("❌ !"));
        QCOMPARE(AccountReplies::secure_error_text(
                     QString::fromStdString("HTTP Error 400: " + override)),
                 QStringLiteral("🔐 Security error: HTTP Error 400: !"));
        QCOMPARE(AccountReplies::recovery_error_text(QString::fromStdString(override)),
                 QStringLiteral("🔐 Security error: !"));
    }

    // "SSL timeout" mentions two keywords and timeout is tested first. Messages naming none of the
    // three keywords are shown as security errors with their text kept, markup included.
    void secure_error_texts_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("time-out") << "Request timeout. Please try again."
                                  << "⏰ Request timed out. Please check your internet connection.";
        QTest::newRow("time-out before ssl")
            << "SSL timeout"
            << "⏰ Request timed out. Please check your internet connection.";
        QTest::newRow("tls") << "SSL certificate verification failed."
                             << "🔒 Secure connection failed. Please try again.";
        QTest::newRow("network") << "Network error: Connection refused"
                                 << "🌐 Network error. Please check your internet connection.";
        QTest::newRow("http status") << "HTTP Error 500: <b>boom</b>"
                                     << "🔐 Security error: HTTP Error 500: <b>boom</b>";
        QTest::newRow("bad json") << "Invalid JSON response from server"
                                  << "🔐 Security error: Invalid JSON response from server";
    }
    void secure_error_texts() {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(AccountReplies::secure_error_text(failure), shown);
    }
};

// Runs without a GUI application, as none of these checks creates a widget.
QTEST_GUILESS_MAIN(TestSigninRules)
#include "test_signin_rules.moc"
