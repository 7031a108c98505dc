/*
 * Sends every message box, file dialog and browser call either to Qt or, once begin_test_mode has
 * run, to one process-wide TestState that records what was asked and answers from queues filled
 * beforehand. A box's text is cut by ShownText, then the box is handed to BoxQueue::show_in_turn
 * with a callback that either shows a QMessageBox or records the box. That callback is given a
 * closed function, which the real box calls when it finishes and a held test box calls after its
 * turns. File dialogs and open_url log their request and take the oldest queued answer, stopping
 * through qFatal when none is queued; take_boxes, take_requests and drop_unused_answers empty the
 * records.
 */
#include "UserDialogs.h"

#include "BoxQueue.h"
#include "ShownText.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

struct FileNameAnswer {
    QString name;
    std::function<void()> while_open;
};

// turns counts ticks of a 0 ms timer before the box closes; the count is decremented before it is
// tested, so 3 closes on the third tick and 0 or 1 on the first.
struct BoxHold {
    int turns;
    std::function<void()> at_close;
};

struct TestState {
    bool active = false;
    std::vector<UserDialogs::Box> boxes;
    QStringList requests;
    std::deque<FileNameAnswer> file_names;
    std::deque<bool> url_results;
    std::deque<BoxHold> box_holds;
};

// A function-local static, built on first use and shared by every call; active is never set back
// to false here, so test mode lasts for the rest of the process.
TestState& test_state() {
    static TestState state;
    return state;
}

// None, and any value outside the four enumerators, gives NoIcon.
QMessageBox::Icon message_box_icon(UserDialogs::Icon icon) {
    switch (icon) {
    case UserDialogs::Icon::Information:
        return QMessageBox::Information;
    case UserDialogs::Icon::Warning:
        return QMessageBox::Warning;
    case UserDialogs::Icon::Critical:
        return QMessageBox::Critical;
    case UserDialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void UserDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    show_box(Icon::Information, parent, title, text);
}

void UserDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(Icon::Warning, parent, title, text);
}

void UserDialogs::critical(QWidget* parent, const QString& title, const QString& text) {
    show_box(Icon::Critical, parent, title, text);
}

void UserDialogs::message(QWidget* parent, const QString& title, const QString& text) {
    show_box(Icon::None, parent, title, text);
}

void UserDialogs::show_box(Icon icon, QWidget* parent, const QString& title, const QString& text) {
    // Tracks the parent so the queued callback can see that it was destroyed while the box waited;
    // box.parent keeps the raw pointer only to tell whether a parent was given at all.
    const QPointer<QWidget> alive(parent);
    // A box lays out its whole text: whatever a caller passes on from outside fits a screen.
    const Box box{icon, title, ShownText::cut(text, ShownText::box), parent};
    BoxQueue::show_in_turn(parent ? parent->window() : nullptr,
                           [box, alive](const std::function<void()>& closed) {
                               // A box whose widget went while it waited has no one to tell.
                               if (box.parent && !alive)
                                   return;
                               // Test mode is read when the box's turn comes, not when the box was
                               // asked for.
                               if (test_state().active)
                                   record_box(box, closed);
                               else
                                   show_real_box(box, closed);
                           });
}

void UserDialogs::show_real_box(const Box& box, const std::function<void()>& closed) {
    QMessageBox shown(message_box_icon(box.icon), box.title, box.text, QMessageBox::Ok, box.parent);
    shown.setTextFormat(Qt::PlainText);
    // An address or an error text can be copied out of the box.
    shown.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Capturing closed by reference holds because finished fires inside exec, and exec returns
    // before show_real_box does.
    QObject::connect(&shown, &QDialog::finished, &shown, [&closed] { closed(); });
    shown.exec();
}

// A held box closes from a turn of whichever event loop runs then, as a user's click would: a
// loop run inside its own, waiting for it, goes on.
void UserDialogs::record_box(const Box& box, const std::function<void()>& closed) {
    TestState& state = test_state();
    state.boxes.push_back(box);
    // Without a queued hold the box is only recorded, and closed is not called here.
    if (state.box_holds.empty())
        return;
    BoxHold hold = std::move(state.box_holds.front());
    state.box_holds.pop_front();
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(0);
    // Each timeout is one turn. at_close runs before closed, while the box still counts as open,
    // and quitting the local loop lets record_box return.
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (--hold.turns > 0)
            return;
        turn.stop();
        if (hold.at_close)
            hold.at_close();
        closed();
        loop.quit();
    });
    turn.start();
    loop.exec();
}

QString UserDialogs::save_file_name(QWidget* parent, const QString& caption,
                                    const QString& proposed, const QString& filter) {
    // The request is logged as caption, proposed name and filter joined by '|', for example
    // "Save|notes.txt|*.txt".
    if (test_state().active)
        return next_file_name(caption + u'|' + proposed + u'|' + filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString UserDialogs::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
    if (test_state().active)
        return next_file_name(caption + u'|' + folder + u'|' + filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool UserDialogs::open_url(const QUrl& url) {
    TestState& state = test_state();
    if (!state.active)
        return QDesktopServices::openUrl(url);
    state.requests.append(url.toString());
    if (state.url_results.empty())
        qFatal("UserDialogs: no answer queued for opening %s", qPrintable(url.toString()));
    // Answers are used oldest first, one for each call.
    const bool opened = state.url_results.front();
    state.url_results.pop_front();
    return opened;
}

void UserDialogs::unopened_address(QWidget* parent, const QString& title, const QString& invitation,
                                   const QString& address) {
    message(parent, title,
            QStringLiteral("No web browser could be opened for this address.\n") + invitation +
                u'\n' + address);
}

QString UserDialogs::next_file_name(const QString& request) {
    TestState& state = test_state();
    state.requests.append(request);
    if (state.file_names.empty())
        qFatal("UserDialogs: no answer queued for the file dialog %s", qPrintable(request));
    // The answer is taken off the queue before while_open runs, so a while_open that asks for
    // another file dialog gets the next answer, not this one.
    FileNameAnswer answer = std::move(state.file_names.front());
    state.file_names.pop_front();
    if (answer.while_open)
        answer.while_open();
    return answer.name;
}

void UserDialogs::begin_test_mode() {
    test_state().active = true;
}

void UserDialogs::queue_file_name(const QString& answer, std::function<void()> while_open) {
    test_state().file_names.push_back({answer, std::move(while_open)});
}

void UserDialogs::hold_next_box(int turns, std::function<void()> at_close) {
    test_state().box_holds.push_back({turns, std::move(at_close)});
}

void UserDialogs::queue_open_url_result(bool opened) {
    test_state().url_results.push_back(opened);
}

std::vector<UserDialogs::Box> UserDialogs::take_boxes() {
    return std::exchange(test_state().boxes, {});
}

QStringList UserDialogs::take_requests() {
    return std::exchange(test_state().requests, {});
}

// Counts what is left in the three answer queues, so two file names and one URL result give 3;
// recorded boxes and requests are kept.
int UserDialogs::drop_unused_answers() {
    TestState& state = test_state();
    const auto unused = static_cast<int>(state.file_names.size() + state.url_results.size() +
                                         state.box_holds.size());
    state.file_names.clear();
    state.url_results.clear();
    state.box_holds.clear();
    return unused;
}
