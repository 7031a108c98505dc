/*
 * Shows message boxes, file dialogs and browser openings, or, once begin_test_mode has run,
 * records each of them and answers from queued values. Every box kind goes through show_box. In
 * test mode show_box keeps the icon, title, text and parent instead of showing anything. The file
 * dialogs and open_url add a request and take the next queued answer, first in first out; an empty
 * queue ends the process with qFatal. Tests read and clear what was recorded with take_boxes and
 * take_requests, and empty the queues with drop_unused_answers.
 */
#include "UserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include <deque>
#include <utility>

namespace {

// One record for the whole process: active turns every call into recording, boxes and requests
// pile up until taken, and the two deques hold answers used front first.
struct TestState {
    bool active = false;
    std::vector<UserDialogs::Box> boxes;
    QStringList requests;
    std::deque<QString> file_names;
    std::deque<bool> url_results;
};

// A function-local static is made on its first use, so it exists before any test call, whatever
// the order of static initialisation.
TestState& test_state() {
    static TestState state;
    return state;
}

// None, and any value outside the switch, fall through to NoIcon.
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
    if (test_state().active) {
        test_state().boxes.push_back({icon, title, text, parent});
        return;
    }
    QMessageBox box(message_box_icon(icon), title, text, QMessageBox::Ok, parent);
    // Plain text format shows markup characters in the text as written instead of reading them as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    // An address or an error text can be copied out of the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // exec blocks until the user presses Ok or closes the box.
    box.exec();
}

QString UserDialogs::save_file_name(QWidget* parent, const QString& caption,
                                    const QString& proposed, const QString& filter) {
    // The request joins all three arguments with '|', so a test can check what the dialog would
    // have been asked, e.g. "Save|quiz.h5p|*.h5p".
    if (test_state().active)
        return next_file_name(caption + '|' + proposed + '|' + filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString UserDialogs::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
    if (test_state().active)
        return next_file_name(caption + '|' + folder + '|' + filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool UserDialogs::open_url(const QUrl& url) {
    TestState& state = test_state();
    if (!state.active)
        return QDesktopServices::openUrl(url);
    // URL requests share the list with file requests, so the order of both kinds of call is kept.
    state.requests.append(url.toString());
    // qFatal ends the process, so a call the test gave no answer for cannot pass unnoticed.
    if (state.url_results.empty())
        qFatal("UserDialogs: no answer queued for opening %s", qPrintable(url.toString()));
    const bool opened = state.url_results.front();
    state.url_results.pop_front();
    return opened;
}

void UserDialogs::unopened_address(QWidget* parent, const QString& title, const QString& invitation,
                                   const QString& address) {
    // This goes through message, so in test mode it too is recorded as a box, with Icon::None; the
    // text is a fixed line, then invitation, then address, each on its own line.
    message(parent, title,
            QStringLiteral("No web browser could be opened for this address.\n") + invitation +
                '\n' + address);
}

QString UserDialogs::next_file_name(const QString& request) {
    TestState& state = test_state();
    state.requests.append(request);
    if (state.file_names.empty())
        qFatal("UserDialogs: no answer queued for the file dialog %s", qPrintable(request));
    QString answer = state.file_names.front();
    state.file_names.pop_front();
    return answer;
}

void UserDialogs::begin_test_mode() {
    test_state().active = true;
}

void UserDialogs::queue_file_name(const QString& answer) {
    test_state().file_names.push_back(answer);
}

void UserDialogs::queue_open_url_result(bool opened) {
    test_state().url_results.push_back(opened);
}

std::vector<UserDialogs::Box> UserDialogs::take_boxes() {
    // std::exchange hands back the list and leaves an empty one, so each box is taken only once.
    return std::exchange(test_state().boxes, {});
}

QStringList UserDialogs::take_requests() {
    return std::exchange(test_state().requests, {});
}

int UserDialogs::drop_unused_answers() {
    TestState& state = test_state();
    // The sum of both queues: two file names and one URL result left give 3.
    const auto unused = static_cast<int>(state.file_names.size() + state.url_results.size());
    state.file_names.clear();
    state.url_results.clear();
    return unused;
}
