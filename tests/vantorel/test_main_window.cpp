/*
 * Tests MainWindow with test doubles. Sign-in, at construction and after sign-out, goes through
 * the function set with use_sign_in_for_tests: answer_sign_in and its global queue by default, or,
 * when that is empty, a real SecureLoginDialog answered by a helper. Boxes, file dialogs and
 * opened addresses go through UserDialogs in test mode and are collected per slot. init resets the
 * sign-in function, settings, queue and style sheet, and cleanup fails a slot that leaves boxes
 * unread or queued answers unused.
 */
#include "AboutDialog.h"
#include "ActivityWidget.h"
#include "AssistedActivity.h"
#include "CapturedOutput.h"
#include "EditorPanelChecks.h"
#include "EnhancedCrosswordWidget.h"
#include "EnhancedDialogCardsWidget.h"
#include "EnhancedDragWordsWidget.h"
#include "EnhancedFillBlanksWidget.h"
#include "EnhancedFindWordsWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "EnhancedSingleChoiceSetWidget.h"
#include "EnhancedTrueFalseWidget.h"
#include "HostileMarkup.h"
#include "MainWindow.h"
#include "Morvish.h"
#include "SecureLoginDialog.h"
#include "ShownText.h"
#include "StrayWidgets.h"
#include "TextStartChecks.h"
#include "ThreadTime.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFloat16>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The default signed-in user; its e-mail is what the user line is expected to show.
const Json teacher = {{"email", "teacher@example.org"}, {"id", 7}};

// Signs in as teacher unless a test queues other answers; counts the sign-ins
// asked for.
struct SignInAnswers {
    // Answers are taken front first; a nullopt refuses that sign-in.
    std::vector<std::optional<Json>> queued;
    // Every call is counted, default answers included.
    int asked = 0;
};
SignInAnswers sign_in_answers;

std::optional<Json> answer_sign_in() {
    ++sign_in_answers.asked;
    // With the queue empty every sign-in succeeds as teacher. For example, queued {nullopt}
    // refuses the first call and accepts all later ones.
    if (sign_in_answers.queued.empty())
        return teacher;
    std::optional<Json> answer = sign_in_answers.queued.front();
    sign_in_answers.queued.erase(sign_in_answers.queued.begin());
    return answer;
}

// read applied to the nine pages in page order.
template <class Read> QStringList each_page(const MainWindow& window, Read read) {
    return {read(window.crossword_widget),         read(window.dialog_cards_widget),
            read(window.true_false_widget),        read(window.drag_words_widget),
            read(window.fill_blanks_widget),       read(window.find_words_widget),
            read(window.single_choice_set_widget), read(window.multiple_choice_widget),
            read(window.mark_words_widget)};
}

QStringList lesson_paths(const MainWindow& window) {
    // The path each page was handed, in page order.
    return each_page(window, [](const auto* page) { return page->lesson_file_path; });
}

QStringList page_instructions(const MainWindow& window) {
    return each_page(window, [](const auto* page) { return page->instructions; });
}

int live_sign_in_dialogs() {
    int live = 0;
    // Every SecureLoginDialog that still exists is counted, shown or not, so a dialog left
    // undeleted is caught.
    for (QWidget* widget : QApplication::allWidgets())
        live += qobject_cast<SecureLoginDialog*>(widget) ? 1 : 0;
    return live;
}

// Signs in every real sign-in dialog that comes up, through its own handling of a successful
// reply, while it lives; counts the dialogs it signed in.
class DialogSignIns : public QObject {
public:
    DialogSignIns() {
        QObject::connect(&poll_, &QTimer::timeout, this, &DialogSignIns::answer);
        // Polls every 10 ms rather than waiting for a signal.
        poll_.start(10);
    }
    int answered = 0;

private:
    void answer() {
        auto* dialog = qobject_cast<SecureLoginDialog*>(QApplication::activeModalWidget());
        // A dialog already accepted is skipped, so each one is answered and counted only once.
        if (!dialog || !dialog->isVisible() || dialog->result() == QDialog::Accepted)
            return;
        ++answered;
        // The dialog handles the reply as if it came from the server, so its own accept path runs.
        dialog->handle_secure_login_response({{"success", true}, {"user", teacher}});
    }
    QTimer poll_;
};

// Signs in the sign-in dialog at start through its own handling of a successful reply: as soon
// as it is shown, before its first paint, or once the window behind it has been built (giving up
// after a while); notes what had been built of the window at the dialog's first paint and at the
// sign-in.
class StartSignIn : public QObject {
public:
    explicit StartSignIn(bool before_paint)
        : before_paint_(before_paint) {
        qApp->installEventFilter(this);
        poll_.callOnTimeout(this, &StartSignIn::sign_in_once_built);
    }
    ~StartSignIn() override { qApp->removeEventFilter(this); }

    bool painted = false;
    bool built_at_first_paint = false;
    bool built_at_sign_in = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<SecureLoginDialog*>(watched);
        if (!dialog)
            return false;
        // Only the first Show is taken, so later sign-in dialogs are ignored.
        if (event->type() == QEvent::Show && !dialog_) {
            dialog_ = dialog;
            waited_.start();
            // The queued call runs at the next turn of the event loop.
            if (before_paint_)
                QMetaObject::invokeMethod(this, &StartSignIn::sign_in, Qt::QueuedConnection);
            else
                poll_.start(10);
        }
        // Only the first paint is noted, with whether the window had been built by then.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            built_at_first_paint = window_built();
        }
        return false;
    }

private:
    bool window_built() const {
        // The window counts as built once the dialog's parent is a QMainWindow with a central
        // widget.
        const auto* window = qobject_cast<QMainWindow*>(dialog_->parentWidget());
        return window && window->centralWidget();
    }
    void sign_in_once_built() {
        // After 20 seconds it signs in anyway, so a window that is never built fails the checks
        // instead of hanging.
        if (window_built() || waited_.elapsed() > 20000) {
            poll_.stop();
            sign_in();
        }
    }
    void sign_in() {
        built_at_sign_in = window_built();
        dialog_->handle_secure_login_response({{"success", true}, {"user", teacher}});
    }

    const bool before_paint_;
    QPointer<SecureLoginDialog> dialog_;
    QTimer poll_;
    QElapsedTimer waited_;
};

// Drags the splitter's handle with the mouse to where its first widget would be width wide.
void drag_handle(QSplitter& splitter, int width) {
    QSplitterHandle* handle = splitter.handle(1);
    // The press lands in the middle of the handle.
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The move is the gap between the wanted width and the first widget's width. From 320 to 400,
    // for example, it moves 80 px right.
    const QPoint to = grip + QPoint(width - splitter.widget(0)->width(), 0);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

// Where widget lies in the visible part of area, which holds it.
QRect shown_in(const QScrollArea& area, const QWidget& widget) {
    // The widget's top-left is mapped into the viewport's coordinates, so a scrolled-out widget
    // gets a rectangle outside the viewport's rect.
    return QRect(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
}

// Counts the notices that a modal dialog blocks or frees the window, as they reach one widget.
class ModalityNotices : public QObject {
public:
    explicit ModalityNotices(QWidget& widget) { widget.installEventFilter(this); }
    int heard = 0;

    bool eventFilter(QObject*, QEvent* event) override {
        // Blocking and unblocking each add one, so one modal dialog shown and closed gives 2.
        heard += event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked;
        return false;
    }
};

QStringList group_titles(const QWidget& window) {
    QStringList titles;
    const QWidget* column = window.findChild<QScrollArea*>("controls_scroll")->widget();
    // Only direct child group boxes of the column's widget, in its child order, which the title
    // comparison relies on.
    for (const QGroupBox* group : column->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        titles << group->title();
    return titles;
}

// A row for each theme, light and dark: a column "dark".
void add_theme_rows() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// window shown at the least size it opens at.
bool shown_at_800x600(MainWindow& window) {
    window.resize(800, 600);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // UserDialogs collects boxes and requests instead of showing them.
    void initTestCase() { UserDialogs::begin_test_mode(); }

    void init() {
        MainWindow::use_sign_in_for_tests(answer_sign_in);
        // Clears the stored theme and language, so each window starts from the defaults unless a
        // slot sets them.
        Morvish().settings.clear();
        sign_in_answers = {};
        // Each window applies its theme; a sheet left behind would slow the next one down.
        qApp->setStyleSheet(QString());
    }

    void cleanup() {
        // Each slot must take every box it caused and use every answer it queued; leftover
        // requests are just discarded.
        QVERIFY(UserDialogs::take_boxes().empty());
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
        UserDialogs::take_requests();
    }

    void construction_signs_in_before_showing() {
        bool visible_during_sign_in = true;
        int pages_when_asked = -1;
        bool pages_made_while_waiting = false;
        // The sign-in function looks at the window from inside the sign-in, while construction is
        // still under way.
        MainWindow::use_sign_in_for_tests([&]() -> std::optional<Json> {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<MainWindow*>(widget)) {
                    visible_during_sign_in = window->isVisible();
                    pages_when_asked = window->activity_stack()->count();
                    // As the dialog's event loop would, while the user types.
                    pages_made_while_waiting = QTest::qWaitFor(
                        [window] { return window->activity_stack()->count() == 9; }, 60000);
                }
            return teacher;
        });
        MainWindow window;
        // Put back at once, since the lambda refers to this slot's locals.
        MainWindow::use_sign_in_for_tests(answer_sign_in);
        QVERIFY(!visible_during_sign_in);
        QVERIFY(!window.isVisible());
        // The dialog comes up before any page is made; the pages are made while it waits.
        QCOMPARE(pages_when_asked, 0);
        QVERIFY(pages_made_while_waiting);
        QCOMPARE(window.current_activity(), window.activity_pages()[0]);
        QVERIFY(!window.sign_in_refused());
        QCOMPARE(window.windowTitle(), QString("Quorvane"));
        // Minimum size, size, margins and spacing are checked as they stand right after
        // construction.
        QCOMPARE(window.minimumSize(), QSize(700, 500));
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(window.centralWidget()->layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        QCOMPARE(window.centralWidget()->layout()->spacing(), 20);
        QCOMPARE(window.user_data, teacher);
        QCOMPARE(window.user_label->text(), QString("👤 User: teacher@example.org"));
        QCOMPARE(window.session_status->text(), QString("🟢 Online"));
        QCOMPARE(window.session_status->styleSheet(), QString("color: #27ae60; font-size: 12px;"));
        QVERIFY(window.api_base_url.startsWith("https://"));
        // The last group box has an empty title.
        QCOMPARE(group_titles(window),
                 QStringList({"Select Activity Type", "Lesson Content", "Output Language",
                              "Generation", "Account", ""}));
    }

    // The sign-in dialog comes up before anything of the window is built; the window is built
    // while it waits, or as a sign-in that comes first ends.
    void sign_in_dialog_comes_before_the_window_data() {
        QTest::addColumn<bool>("before_paint");
        QTest::newRow("signed in once the window is built") << false;
        QTest::newRow("signed in before the dialog is painted") << true;
    }
    void sign_in_dialog_comes_before_the_window() {
        QFETCH(bool, before_paint);
        // With no function set, the window runs a real sign-in dialog, which StartSignIn answers.
        MainWindow::use_sign_in_for_tests({});
        StartSignIn sign_in(before_paint);
        MainWindow window;
        // Only when the sign-in waits for the build can the dialog be relied on to have painted,
        // and it must have painted before the window was built.
        if (!before_paint) {
            QVERIFY(sign_in.painted);
            QVERIFY(!sign_in.built_at_first_paint);
        }
        // The window is built at sign-in only when the sign-in waited for it.
        QCOMPARE(sign_in.built_at_sign_in, !before_paint);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.user_data, teacher);
        QCOMPARE(window.user_label->text(), QString("👤 User: teacher@example.org"));
        QCOMPARE(window.session_status->text(), QString("🟢 Online"));
        QCOMPARE(window.activity_stack()->count(), 9);
        QCOMPARE(window.current_activity(), window.activity_pages()[0]);
        QVERIFY(!window.windowIcon().isNull());
        // No sign-in dialog is left once construction returns.
        QCOMPARE(live_sign_in_dialogs(), 0);
    }

    void pages_follow_the_activity_table() {
        MainWindow window;
        const QStringList keys{"crossword",         "dialog_cards",    "true_false",
                               "drag_words",        "fill_blanks",     "find_words",
                               "single_choice_set", "multiple_choice", "mark_words"};
        const QStringList names{"Crossword Puzzle",  "Dialog Cards",        "True/False Quiz",
                                "Drag the Words",    "Fill in the Blanks",  "Find the Words",
                                "Single Choice Set", "Multiple Choice Set", "Mark the Words"};
        // The table has nine activities: the key and the display name at each index must match the
        // lists above.
        QCOMPARE(window.activity_combo()->count(), 9);
        QCOMPARE(window.activity_stack()->count(), 9);
        const auto pages = window.activity_pages();
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(window.activity_combo()->itemText(i), names[i]);
            QCOMPARE(window.activity_combo()->itemData(i).toString(), keys[i]);
            // The stack shows each page's editor at the same index as the combo entry.
            QCOMPARE(window.activity_stack()->widget(i), pages[i]->editor_widget());
            // Every editor reads and writes the window's one store.
            QCOMPARE(pages[i]->editor_widget()->morvish, window.morvish);
        }
        QCOMPARE(pages[0], static_cast<AssistedActivity*>(window.crossword_widget));
        QCOMPARE(pages[8], static_cast<AssistedActivity*>(window.mark_words_widget));
        QCOMPARE(window.current_activity(), pages[0]);
        QCOMPARE(window.activity_stack()->currentIndex(), 0);
        QCOMPARE(window.activity_scroll->widget(), window.activity_stack());
    }

    // On every page too, the shown one or not.
    void every_widget_has_its_place() {
        const stray_widgets::Orphans orphans;
        MainWindow window;
        const QStringList stray = stray_widgets::of(window) + orphans.besides(window);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(", ")));
    }

    void column_and_splitter_geometry() {
        MainWindow window;
        auto* splitter = window.findChild<QSplitter*>();
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        auto* controls = window.findChild<QScrollArea*>("controls_scroll");
        QCOMPARE(splitter->widget(0), controls);
        QCOMPARE(splitter->widget(1), window.activity_scroll);
        // The column never scrolls sideways and is kept between 300 and 400 px wide.
        QCOMPARE(controls->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(controls->minimumWidth(), 300);
        QCOMPARE(controls->maximumWidth(), 400);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At 1200x800 the column still stays within those limits.
        QVERIFY(controls->width() >= 300 && controls->width() <= 400);
    }

    // At the least size a window opens at, Generate and Export are in view without scrolling, and
    // the column scrolls to each of its groups.
    void generation_buttons_in_view_at_800x600_data() { add_theme_rows(); }
    void generation_buttons_in_view_at_800x600() {
        QFETCH(bool, dark);
        Morvish().set_dark_mode(dark);
        MainWindow window;
        QVERIFY(shown_at_800x600(window));
        auto* column = window.findChild<QScrollArea*>("controls_scroll");
        const QRect viewport = column->viewport()->rect();
        // The column starts unscrolled, so both buttons must fit without any scrolling.
        QCOMPARE(column->verticalScrollBar()->value(), 0);
        for (const QWidget* button :
             {window.send_button, window.findChild<QPushButton*>("export_button")}) {
            const QRect shown = shown_in(*column, *button);
            QVERIFY2(viewport.contains(shown),
                     qPrintable(QString("%1 at y %2 to %3, viewport %4 high")
                                    .arg(button->objectName())
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(viewport.height())));
        }
        for (QGroupBox* group :
             column->widget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
            // With zero margins, each group must then lie whole inside the viewport, so no group
            // is taller than the visible column.
            column->ensureWidgetVisible(group, 0, 0);
            QVERIFY2(viewport.contains(shown_in(*column, *group)), qPrintable(group->title()));
        }
    }

    // A generation's busy box blocks the window; the pages not shown are not told, which would
    // hold the click for each of their widgets.
    void only_the_shown_page_hears_of_a_busy_box() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto pages = window.activity_pages();
        // Line edits on page 0, the shown page, and on page 7, a hidden one.
        ModalityNotices shown(*pages[0]->editor_widget()->findChild<QLineEdit*>());
        ModalityNotices hidden(*pages[7]->editor_widget()->findChild<QLineEdit*>());
        QDialog busy(&window);
        busy.setModal(true);
        busy.show();
        QVERIFY(QTest::qWaitForWindowExposed(&busy));
        busy.close();
        // The shown page hears the block and the unblock; the hidden page hears neither.
        QCOMPARE(shown.heard, 2);
        QCOMPARE(hidden.heard, 0);
    }

    void every_text_shows_whole_data() { cut_texts::add_sizes_and_themes(); }
    void every_text_shows_whole() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Morvish().set_dark_mode(dark);
        MainWindow window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window must really take the requested size, or the check would run at another one.
        QCOMPARE(window.size(), size);
        const QStringList cut =
            editor_panel::cut_in_pages(window, *window.activity_stack(), *window.activity_scroll);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // Every one-line field of every editor shows the start of its text; at 800x600 some are too
    // narrow for their defaults.
    void editor_fields_show_their_start_data() { add_theme_rows(); }
    void editor_fields_show_their_start() {
        QFETCH(bool, dark);
        Morvish().set_dark_mode(dark);
        MainWindow window;
        QVERIFY(shown_at_800x600(window));
        int narrow = 0;
        for (int page = 0; page < window.activity_stack()->count(); ++page) {
            // Each page is made current in turn, so its fields are laid out before they are looked
            // at.
            window.activity_combo()->setCurrentIndex(page);
            const auto look =
                text_start_checks::look_at(*window.current_activity()->editor_widget(), window);
            QVERIFY2(look.hidden_starts.isEmpty(), qPrintable(look.hidden_starts.join('\n')));
            narrow += look.narrow;
        }
        QVERIFY(narrow > 0);
    }

    // Dragged, the handle between the column and the editors stays where it is let go, between
    // the column's least width and the editors' least width; past them it stops, the column
    // never hidden, the editors' fields keeping their room.
    void splitter_moves_between_its_limits_data() { add_theme_rows(); }
    void splitter_moves_between_its_limits() {
        QFETCH(bool, dark);
        Morvish().set_dark_mode(dark);
        MainWindow window;
        QVERIFY(shown_at_800x600(window));
        auto* splitter = window.findChild<QSplitter*>();
        auto* column = window.findChild<QScrollArea*>("controls_scroll");
        // The column's narrowest stop is its own minimum width.
        const int least = column->minimumWidth();
        // The widest stop is limited both by the column's maximum and by the room left after the
        // handle and the editors' minimum. For example, a 780 px splitter, a 6 px handle and 400
        // px of editors give 374, under a maximum of 400.
        const int widest =
            std::min(column->maximumWidth(), splitter->width() - splitter->handleWidth() -
                                                 window.activity_scroll->minimumWidth());
        // At least 20 px of travel is required, or the steps below would test little.
        QVERIFY2(widest - least >= 20, qPrintable(QString("%1 to %2").arg(least).arg(widest)));
        for (int step = 0; step <= 4; ++step) {
            // Five stops from least to widest. With least 300 and widest 380 they are 300, 320,
            // 340, 360 and 380.
            const int width = least + (widest - least) * step / 4;
            drag_handle(*splitter, width);
            QCOMPARE(column->width(), width);
        }
        // Dragging past either end stops at the limits.
        drag_handle(*splitter, 0);
        QCOMPARE(column->width(), least);
        drag_handle(*splitter, splitter->width());
        QCOMPARE(column->width(), widest);
        const QStringList cut =
            editor_panel::cut_in_pages(window, *window.activity_stack(), *window.activity_scroll);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    void theme_button_shows_the_other_theme_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("after_click");
        // The button shows the symbol of the theme a click would switch to.
        QTest::newRow("light stored") << false << "🌙"
                                      << "☀️";
        QTest::newRow("dark stored") << true << "☀️"
                                     << "🌙";
    }
    void theme_button_shows_the_other_theme() {
        QFETCH(bool, dark);
        QFETCH(QString, symbol);
        QFETCH(QString, after_click);
        Morvish().set_dark_mode(dark);
        MainWindow window;
        QCOMPARE(window.theme_btn->text(), symbol);
        // The user line keeps a readable colour in either theme.
        const QString user_style = window.user_label->styleSheet();
        QCOMPARE(user_style, dark ? QString("font-weight: bold;")
                                  : QString("font-weight: bold; color: #2c3e50;"));
        // The light or dark sheet applied by the window is kept to compare against.
        const QString first_sheet = qApp->styleSheet();
        QVERIFY(!first_sheet.isEmpty());

        window.theme_btn->click();
        QCOMPARE(window.theme_btn->text(), after_click);
        QVERIFY(window.user_label->styleSheet() != user_style);
        QCOMPARE(Morvish().is_dark_mode(), !dark);
        QVERIFY(qApp->styleSheet() != first_sheet);

        window.theme_btn->click();
        QCOMPARE(window.theme_btn->text(), symbol);
        QCOMPARE(Morvish().is_dark_mode(), dark);
        // Two clicks restore exactly the first sheet, not merely some sheet of that theme.
        QCOMPARE(qApp->styleSheet(), first_sheet);
    }

    void stored_language_is_kept_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("kept");
        // A stored name shows as its entry with the native name. An unknown name or a non-text
        // value shows English, and English is what is then kept.
        QTest::newRow("nothing stored") << QVariant() << "English"
                                        << "English";
        QTest::newRow("Polish") << QVariant("Polish") << "Polski (Polish)"
                                << "Polish";
        QTest::newRow("Japanese") << QVariant("Japanese") << "日本語 (Japanese)"
                                  << "Japanese";
        QTest::newRow("unknown name") << QVariant("Klingon") << "English"
                                      << "English";
        QTest::newRow("not text") << QVariant(QStringList{"a", "b"}) << "English"
                                  << "English";
    }
    void stored_language_is_kept() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QString, kept);
        if (stored.isValid())
            Morvish().settings.setValue("language", stored);
        // Any messages the window prints while reading the setting are captured.
        CapturedOutput output;
        MainWindow window;
        QCOMPARE(window.language_combo->currentText(), shown);
        QCOMPARE(Morvish().get_language(), kept);
    }

    void language_choice_is_stored() {
        MainWindow window;
        window.language_combo->setCurrentText("Polski (Polish)");
        // The combo stores the plain English name, not the shown text; there are 15 entries.
        QCOMPARE(Morvish().get_language(), QString("Polish"));
        window.language_combo->setCurrentText("English");
        QCOMPARE(Morvish().get_language(), QString("English"));
        QCOMPARE(window.language_combo->count(), 15);
    }

    void browse_hands_the_path_to_every_page() {
        MainWindow window;
        // An empty file name acts as a cancelled dialog: nothing is set.
        UserDialogs::queue_file_name("");
        window.findChild<QPushButton*>("browse_button")->click();
        // The request records the dialog's title, its starting folder and its filter list.
        QCOMPARE(UserDialogs::take_requests(),
                 QStringList{"Select Lesson File||Supported Files (*.txt *.docx *.odt *.pdf);;"
                             "Text Files (*.txt);;Word Documents (*.docx);;OpenDocument Text "
                             "(*.odt);;PDF Files (*.pdf);;All Files (*)"});
        QCOMPARE(window.file_path_input()->text(), QString());
        QCOMPARE(window.lesson_file_path(), QString());

        UserDialogs::queue_file_name("/lessons/cells.docx");
        window.findChild<QPushButton*>("browse_button")->click();
        QCOMPARE(window.file_path_input()->text(), QString("/lessons/cells.docx"));
        QCOMPARE(window.lesson_file_path(), QString("/lessons/cells.docx"));
        // A chosen file is handed to all nine pages.
        QCOMPARE(lesson_paths(window), QStringList(9, "/lessons/cells.docx"));
    }

    void typed_path_is_not_the_lesson() {
        MainWindow window;
        window.file_path_input()->setText("/typed/by/hand.txt");
        // Text typed directly into the field reaches no page.
        QCOMPARE(lesson_paths(window), QStringList(9, ""));
    }

    // The teacher edits the field with the keyboard; what it shows afterwards is what the editors
    // read.
    void lesson_field_shows_what_is_read_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("keys");
        QTest::newRow("lesson path typed over the chosen file") << "/lessons/chinese.pdf"
                                                                << "select, type";
        QTest::newRow("lesson path typed, nothing chosen") << ""
                                                           << "select, type";
        QTest::newRow("lesson path pasted over the chosen file") << "/lessons/chinese.pdf"
                                                                 << "select, paste";
        QTest::newRow("lesson path erased") << "/lessons/chinese.pdf"
                                            << "select, erase";
    }
    void lesson_field_shows_what_is_read() {
        QFETCH(QString, chosen);
        QFETCH(QString, keys);
        const QString typed = "/lessons/english.odt";
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!chosen.isEmpty()) {
            UserDialogs::queue_file_name(chosen);
            window.findChild<QPushButton*>("browse_button")->click();
            UserDialogs::take_requests();
        }
        QLineEdit* field = window.file_path_input();
        // A click gives the field focus, and Ctrl+A selects everything before the typing, paste or
        // erase.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (keys.endsWith("type"))
            QTest::keyClicks(field, typed);
        if (keys.endsWith("paste")) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        if (keys.endsWith("erase"))
            QTest::keyClick(field, Qt::Key_Backspace);
        // Whatever was typed, pasted or erased, the field goes back to showing the chosen file, or
        // stays empty when none was chosen.
        QCOMPARE(field->text(), chosen);
        QCOMPARE(window.lesson_file_path(), chosen);
        QCOMPARE(lesson_paths(window), QStringList(9, chosen));
    }

    void generation_hands_instructions_to_every_page() {
        MainWindow window;
        window.instructions_input()->setPlainText("Use easy words");
        // Switching before any generation hands nothing over.
        window.activity_combo()->setCurrentIndex(4);
        QCOMPARE(window.current_activity(), window.activity_pages()[4]);
        QCOMPARE(window.activity_stack()->currentIndex(), 4);
        QCOMPARE(window.fill_blanks_widget->instructions, QString());

        // Generate without a lesson file shows a warning, but the instructions are handed to all
        // nine pages first.
        window.send_button->click();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, QString("Warning"));
        QCOMPARE(boxes[0].text, QString("Please select a lesson file first."));
        QCOMPARE(window.instructions(), QString("Use easy words"));
        QCOMPARE(page_instructions(window), QStringList(9, "Use easy words"));

        window.instructions_input()->clear();
        window.instructions_input()->setPlainText("Only nouns");
        // Changing the instructions and then switching pages hands nothing new; the page keeps
        // what the last generation gave it.
        window.activity_combo()->setCurrentIndex(8);
        QCOMPARE(window.mark_words_widget->instructions, QString("Use easy words"));

        window.instructions_input()->clear();
        // Empty instructions are handed as empty to every page.
        window.send_button->click();
        UserDialogs::take_boxes();
        QCOMPARE(page_instructions(window), QStringList(9, ""));
    }

    void export_goes_to_the_current_page() {
        MainWindow window;
        UserDialogs::queue_file_name("/lessons/cells.txt");
        window.findChild<QPushButton*>("browse_button")->click();
        UserDialogs::take_requests();
        auto* export_button = window.findChild<QPushButton*>("export_button");
        for (int page : {8, 2}) {
            window.activity_combo()->setCurrentIndex(page);
            // Cancelling the save dialog ends the export.
            UserDialogs::queue_file_name("");
            export_button->click();
            const QStringList requests = UserDialogs::take_requests();
            QCOMPARE(requests.size(), 1);
            const QString key = window.activity_combo()->currentData().toString();
            // The suggested file name joins the lesson's base name and the page key. On the
            // mark-words page it is "cells_mark_words.h5p", found between the request's
            // separators.
            QVERIFY2(requests[0].contains("|cells_" + key + ".h5p|"), qPrintable(requests[0]));
        }
    }

    // Export pressed while an answer is written into the page is refused; once it is in, the
    // export asks for its file.
    void export_waits_for_the_answer_being_written() {
        MainWindow window;
        UserDialogs::queue_file_name("/lessons/cells.txt");
        window.findChild<QPushButton*>("browse_button")->click();
        UserDialogs::take_requests();
        window.activity_combo()->setCurrentIndex(1);
        // Generated cards given directly to the page start writing an answer into it.
        window.dialog_cards_widget->_on_questions_generated(
            Json::parse(R"({"cards": [{"question": "Sol"}, {"question": "Luna"}]})"));
        QVERIFY(window.dialog_cards_widget->filling_answer());
        auto* export_button = window.findChild<QPushButton*>("export_button");
        UserDialogs::queue_file_name("");
        export_button->click();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, "Warning");
        QVERIFY(boxes[0].text.startsWith("The generated items are still being written"));
        QVERIFY(UserDialogs::take_requests().isEmpty());
        // The queued file name was never asked for; it is counted and dropped here, so cleanup
        // does not fail.
        QCOMPARE(UserDialogs::drop_unused_answers(), 1);
        // Events are processed until the page has finished writing.
        while (window.dialog_cards_widget->filling_answer())
            QCoreApplication::processEvents();
        UserDialogs::take_boxes();
        UserDialogs::queue_file_name("");
        export_button->click();
        QCOMPARE(UserDialogs::take_requests().size(), 1);
    }

    void refused_sign_in_at_start_never_shows_the_window() {
        // The single queued refusal answers the sign-in at construction.
        sign_in_answers.queued = {std::nullopt};
        MainWindow window;
        QVERIFY(window.sign_in_refused());
        QVERIFY(!window.isVisible());
        QVERIFY(window.user_data.is_null());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Warning);
        QCOMPARE(boxes[0].title, QString("Security Notice"));
        QCOMPARE(boxes[0].text, QString("Authentication required to use the application."));
        // The notice is parented to the window even though the window is never shown.
        QCOMPARE(boxes[0].parent, &window);
    }

    void sign_out_and_sign_in_data() {
        QTest::addColumn<QVariant>("next_user");
        QTest::addColumn<QString>("user_line");
        QTest::newRow("another user")
            << QVariant(QString::fromStdString(Json{{"email", "second@example.org"}}.dump()))
            << "👤 User: second@example.org";
        QTest::newRow("record without e-mail")
            << QVariant(QString::fromStdString(Json{{"id", 3}}.dump())) << "👤 User: Unknown";
    }
    void sign_out_and_sign_in() {
        QFETCH(QVariant, next_user);
        QFETCH(QString, user_line);
        MainWindow window;
        window.show();
        bool offline_while_asked = false;
        const Json next = Json::parse(next_user.toString().toStdString());
        MainWindow::use_sign_in_for_tests([&]() -> std::optional<Json> {
            // Inside the sign-in after sign-out, the window must already show itself as signed
            // out.
            offline_while_asked = window.user_data.is_null() &&
                                  window.user_label->text() == "👤 User: Not authenticated" &&
                                  window.session_status->text() == "🔴 Offline";
            return next;
        });
        window.findChild<QPushButton*>("logout_button")->click();
        // Put back before the checks, since the lambda refers to locals.
        MainWindow::use_sign_in_for_tests(answer_sign_in);
        QVERIFY(offline_while_asked);
        QCOMPARE(window.user_data, next);
        QCOMPARE(window.user_label->text(), user_line);
        QCOMPARE(window.session_status->text(), QString("🟢 Online"));
        QVERIFY(window.isVisible());
    }

    void refused_sign_in_after_sign_out_ends_the_event_loop() {
        MainWindow window;
        window.show();
        // The sign-in at construction has already used the default answer, so this refusal answers
        // the sign-in after sign-out; asked ends at 2.
        sign_in_answers.queued = {std::nullopt};
        // The click is queued so that it runs inside the event loop started below.
        QTimer::singleShot(0, &window,
                           [&] { window.findChild<QPushButton*>("logout_button")->click(); });
        QTimer give_up;
        // If the loop never ends, it is left with 99 after 20 seconds, which fails the comparison
        // instead of hanging.
        give_up.callOnTimeout([] { QCoreApplication::exit(99); });
        give_up.start(20000);
        // Closing the last window is what ends the loop.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(sign_in_answers.asked, 2);
        QVERIFY(window.sign_in_refused());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.user_label->text(), QString("👤 User: Not authenticated"));
        QCOMPARE(window.session_status->styleSheet(), QString("color: #e74c3c; font-size: 12px;"));
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].title, QString("Security Notice"));
    }

    void user_line_shows_server_text_as_it_is_data() { hostile_markup::add_rows(); }
    void user_line_shows_server_text_as_it_is() {
        QFETCH(QString, text);
        const hostile_markup::FifoProbe probe;
        QVERIFY(probe.made());
        const QString email = probe.with_path(text);
        // The e-mail is made by the probe from the row's text, and the window must show it
        // literally, as plain text.
        sign_in_answers.queued = {Json{{"email", email.toStdString()}}};
        MainWindow window;
        QCOMPARE(window.user_label->textFormat(), Qt::PlainText);
        QCOMPARE(window.user_label->text(), "👤 User: " + email);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hostile_markup::check_shown_literally(*window.user_label, probe);
    }

    // An e-mail of the largest size a reply has, without a place to break a line, is shown cut to
    // a line's room with "…": the window, which lays it out again at each resize for the whole
    // session, is held under 200 ms in each such turn (its processor time).
    void a_long_email_is_cut_to_a_line() {
        // 16 MiB less 1 KiB, that is 16,776,192 'x' characters, with nowhere to break a line.
        const std::string email((std::size_t(16) << 20) - 1024, 'x');
        sign_in_answers.queued = {Json{{"email", email}}};
        MainWindow window;
        QCOMPARE(window.user_label->text(),
                 "👤 User: " + QString(ShownText::line.units, u'x') + QStringLiteral("…"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        double longest = 0;
        for (const QSize size : {QSize(700, 500), QSize(1400, 900), QSize(800, 600)})
            longest = std::max(longest, thread_time::ms_of([&] {
                                   window.resize(size);
                                   QCoreApplication::processEvents();
                               }));
        qInfo("longest resize: %.1f ms", longest);
        QVERIFY2(longest < 200, qPrintable(QStringLiteral("%1 ms").arg(longest)));
    }

    void one_sign_in_dialog_at_a_time() {
        // Real dialogs are used, each answered by DialogSignIns.
        MainWindow::use_sign_in_for_tests({});
        DialogSignIns sign_ins;
        MainWindow window;
        window.show();
        QCOMPARE(live_sign_in_dialogs(), 0);
        for (int sign_out = 1; sign_out <= 5; ++sign_out) {
            window.findChild<QPushButton*>("logout_button")->click();
            QCOMPARE(window.user_data, teacher);
            // Each sign-out's dialog is gone by the time the click returns.
            QCOMPARE(live_sign_in_dialogs(), 0);
        }
        // One sign-in at construction plus five after sign-out.
        QCOMPARE(sign_ins.answered, 6);
        QVERIFY(window.isVisible());
    }

    // An answer whose writing ends while the sign-in dialog of a sign-out is open tells of its
    // success only once the dialog is closed, never over it.
    void answer_written_during_sign_in_tells_after_it() {
        // A real dialog is used, answered by the poll timer below.
        MainWindow::use_sign_in_for_tests({});
        MainWindow* shown = nullptr;
        std::vector<UserDialogs::Box> while_signing_in;
        int turns_after_writing = 0;
        QTimer poll;
        poll.callOnTimeout([&] {
            auto* dialog = qobject_cast<SecureLoginDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->result() == QDialog::Accepted)
                return;
            // During construction shown is still null, so that dialog is signed in at once. After
            // a sign-out the poll waits for the writing to end and five more turns, then takes any
            // boxes shown in that time.
            if (shown) {
                if (shown->multiple_choice_widget->filling_answer())
                    return;
                // Some turns for a box asked for at the end of the writing to show.
                if (++turns_after_writing < 5)
                    return;
                while_signing_in = UserDialogs::take_boxes();
            }
            dialog->handle_secure_login_response({{"success", true}, {"user", teacher}});
        });
        poll.start(10);
        MainWindow window;
        window.show();
        shown = &window;
        window.activity_combo()->setCurrentIndex(7);
        window.multiple_choice_widget->_on_questions_generated(
            Json::parse(R"({"questions": [{"question": "Sol?"}, {"question": "Luna?"}]})"));
        QVERIFY(window.multiple_choice_widget->filling_answer());
        window.findChild<QPushButton*>("logout_button")->click();
        // By the time the sign-out returns, the writing has ended while the dialog was open.
        QVERIFY(!window.multiple_choice_widget->filling_answer());
        // No box appeared while the dialog was open; the success box comes after it closes.
        QVERIFY(while_signing_in.empty());
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].text, "Multiple choice questions generated successfully!");
        QCOMPARE(window.user_data, teacher);
    }

    void about_makes_a_new_dialog_each_time() {
        MainWindow window;
        window.show();
        auto* about = window.findChild<QPushButton*>("about_button");
        about->click();
        QPointer<AboutDialog> first = window.about_dialog;
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), &window);
        QVERIFY(first->isVisible());
        first->close_button->click();
        // A zero wait lets the close run before deferred deletions are delivered.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // The window's own pointer is cleared along with the dialog.
        QVERIFY(!window.about_dialog);

        about->click();
        QPointer<AboutDialog> second = window.about_dialog;
        QVERIFY(second);
        // Rejecting, like the close button, deletes the dialog.
        second->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second);
    }

    void help_opens_the_documentation_data() {
        QTest::addColumn<bool>("opened");
        QTest::newRow("browser opened") << true;
        QTest::newRow("browser failed") << false;
    }
    void help_opens_the_documentation() {
        QFETCH(bool, opened);
        MainWindow window;
        // The queued result stands in for the browser opening or failing to open.
        UserDialogs::queue_open_url_result(opened);
        CapturedOutput output;
        window.findChild<QPushButton*>("help_button")->click();
        const QString address = window.api_base_url + "/documentation";
        QCOMPARE(UserDialogs::take_requests(), QStringList{address});
        const auto boxes = UserDialogs::take_boxes();
        if (opened) {
            QVERIFY(boxes.empty());
            QVERIFY(output.lines().isEmpty());
            return;
        }
        QCOMPARE(boxes.size(), 1u);
        // On failure a plain box shows the address, and a single line starting "Could not open
        // tutos page: " is printed.
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::None);
        QCOMPARE(boxes[0].title, QString("tutos Information"));
        QCOMPARE(boxes[0].text, "No web browser could be opened for this address.\n"
                                "Please visit our tutos page:\n" +
                                    address);
        QCOMPARE(output.lines().size(), 1);
        QVERIFY(output.lines()[0].startsWith("Could not open tutos page: "));
    }

    void help_and_contact_join_the_base_with_one_slash_data() {
        QTest::addColumn<bool>("contact");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        const std::pair<const char*, const char*> bases[] = {
            {"https://b.test", "https://b.test/"},
            {"https://b.test/", "https://b.test/"},
            {"https://b.test//", "https://b.test/"},
            {"https://b.test/app/", "https://b.test/app/"}};
        for (const bool contact : {false, true})
            for (const auto& [base, joined] : bases)
                QTest::addRow("%s %s", contact ? "contact" : "help", base)
                    << contact << base << QString(joined) + (contact ? "contact" : "documentation");
    }
    void help_and_contact_join_the_base_with_one_slash() {
        QFETCH(bool, contact);
        QFETCH(QString, base);
        QFETCH(QString, address);
        MainWindow window;
        window.api_base_url = base;
        UserDialogs::queue_open_url_result(true);
        if (contact) {
            window.findChild<QPushButton*>("about_button")->click();
            // The about dialog holds its own copy of the base address, so it is set there too.
            window.about_dialog->api_base_url = base;
            window.about_dialog->contact_button->click();
        } else {
            window.findChild<QPushButton*>("help_button")->click();
        }
        QCOMPARE(UserDialogs::take_requests(), QStringList{address});
    }

    void send_button_can_be_switched_off() {
        MainWindow window;
        // An error reported for a generation turns the send button back on.
        window.set_ui_enabled(false);
        QVERIFY(!window.send_button->isEnabled());
        window.handle_secure_gemini_error("ignored");
        QVERIFY(window.send_button->isEnabled());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
