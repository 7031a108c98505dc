/*
 * Drives the window's sign-in from end to end. A zero-delay timer answers the secure login dialog
 * once it is open, either signing a user in or refusing. The tests then check which backend
 * address the dialog used, what the window keeps and shows, which message boxes appeared and
 * whether the window stays open.
 */
#include "BackendAddress.h"
#include "EnhancedUnifiedQuorvane.h"
#include "SecureLoginDialog.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Answers the sign-in dialog once it is up: checks it, then signs in user or refuses.
void answer_sign_in(EnhancedUnifiedQuorvane& window, std::optional<Json> user,
                    QString* address_seen) {
    // The zero delay lets the callback run from the event loop once the dialog is the active modal
    // widget. With the window as context, the callback is dropped if the window is gone first.
    QTimer::singleShot(0, &window, [&window, user, address_seen] {
        auto* dialog = qobject_cast<SecureLoginDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        *address_seen = dialog->api_base_url;
        if (!user) {
            dialog->reject();
            return;
        }
        // The signal is emitted before accept, so the window receives the user while the dialog is
        // still open.
        emit dialog->login_successful(*user);
        dialog->accept();
    });
}

} // namespace

// The window reaches the real dialog through the factory the main-window library registers.
class TestStandaloneSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UserDialogs::begin_test_mode(); }

    // The window's own address and its URL field both point elsewhere, yet the dialog must use the
    // built-in backend address.
    void dialog_talks_to_the_own_backend_whatever_was_typed() {
        auto window = EnhancedUnifiedQuorvane::create();
        window->api_base_url = "https://collector.invalid/";
        window->url_input->setText("https://collector.invalid/");
        window->show();
        QString address_seen;
        answer_sign_in(*window, Json{{"email", "t@school.org"}}, &address_seen);
        window->show_secure_login_dialog();
        QCOMPARE(address_seen, BackendAddress::base());
        QCOMPARE(window->user_data, std::optional<Json>(Json{{"email", "t@school.org"}}));
        QCOMPARE(window->user_label->text(), QStringLiteral("\U0001F464 User: t@school.org"));
        QVERIFY(UserDialogs::take_boxes().empty());
        QVERIFY(window->isVisible());
    }

    void refused_dialog_warns_and_closes_the_window() {
        auto window = EnhancedUnifiedQuorvane::create();
        window->show();
        QString address_seen;
        answer_sign_in(*window, std::nullopt, &address_seen);
        window->show_secure_login_dialog();
        QCOMPARE(address_seen, BackendAddress::base());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].title, QString("Security Notice"));
        QVERIFY(!window->user_data);
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestStandaloneSignIn)
#include "test_standalone_sign_in.moc"
