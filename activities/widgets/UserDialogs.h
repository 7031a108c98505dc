#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

class QWidget;

// The one way the program shows message boxes, asks for files and opens web pages, so tests can
// answer in the user's place. Every box shows its text as plain text that can be selected: texts
// from outside (an AI answer, a server's message, a file name) are never rendered as markup. A
// box's text is cut to the room of a box (ShownText::box).
//
// The boxes of one window come one at a time, in the order they were asked for (BoxQueue): a box
// asked for while another of its window is open waits until that one is closed.
//
// In test mode nothing is shown: boxes are recorded, and each file dialog or browser call takes
// the next queued answer. A file dialog without a queued answer aborts the test at once instead
// of waiting for a user who is not there.
class UserDialogs {
public:
    enum class Icon { None, Information, Warning, Critical };

    struct Box {
        Icon icon;
        QString title;
        QString text;
        QWidget* parent;
    };

    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    // A box without an icon.
    static void message(QWidget* parent, const QString& title, const QString& text);
    // A box with the given icon, for a caller that decides the kind of box later.
    static void show_box(Icon icon, QWidget* parent, const QString& title, const QString& text);

    // The chosen path, or the empty text when the user cancelled.
    static QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                  const QString& filter);
    static QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter);

    // Hands the address to the system's web browser; false when that failed.
    static bool open_url(const QUrl& url);
    // The box without an icon for an address open_url could not open: it says so, then
    // invitation on a line of its own, then the address to copy.
    static void unopened_address(QWidget* parent, const QString& title, const QString& invitation,
                                 const QString& address);

    // Test mode: on from the first call until the process ends.
    static void begin_test_mode();
    // while_open runs before the answer is given, as the dialog's own event loop would run
    // whatever comes in while the user chooses.
    static void queue_file_name(const QString& answer, std::function<void()> while_open = {});
    // The next box shown stays open for turns turns of its event loop, as if a user read it,
    // then at_close runs and the box closes.
    static void hold_next_box(int turns, std::function<void()> at_close = {});
    static void queue_open_url_result(bool opened);
    // The boxes shown since the last call, oldest first; clears the record.
    static std::vector<Box> take_boxes();
    // What the file dialogs and the browser were asked, oldest first ("caption|proposed|filter"
    // and the address); clears the record.
    static QStringList take_requests();
    // Answers queued but never asked for; clears them.
    static int drop_unused_answers();

private:
    static QString next_file_name(const QString& request);
    static void record_box(const Box& box, const std::function<void()>& closed);
    static void show_real_box(const Box& box, const std::function<void()>& closed);
};
