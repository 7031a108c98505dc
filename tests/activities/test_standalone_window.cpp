/*
 * Tests the main window that holds all nine activity editors: its title, sizes, status bar, the
 * combo and stack that pick a page, its splitter layout, its theme and configuration buttons, and
 * how the chosen lesson file reaches the editors. Each test builds a fresh window through
 * window_with_theme, which first stores the wanted theme so the window picks it up when created.
 * UserDialogs is in test mode for the whole run, so message boxes, file prompts and their queued
 * answers are recorded instead of shown. cleanup requires each test to take every box it caused
 * and use every answer it queued.
 */
#include "EditorPanelChecks.h"
#include "EnhancedUnifiedQuorvane.h"
#include "Morvish.h"
#include "TextStartChecks.h"
#include "ThemeManager.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

namespace {

// The application's style sheet as the theme manager makes it.
QString theme_sheet(bool dark) {
    // Applies the theme to the whole application only to read the sheet it produces, then clears
    // it, so a later comparison proves the window set the sheet itself rather than finding it left
    // over.
    ThemeManager::apply_theme(*qApp, dark);
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    return sheet;
}

// The theme is stored through a fresh Morvish before the window exists; the window reads that
// stored setting when created, which stored_theme_is_applied checks.
std::unique_ptr<EnhancedUnifiedQuorvane> window_with_theme(bool dark) {
    Morvish().set_dark_mode(dark);
    return EnhancedUnifiedQuorvane::create();
}

// The nine pages in page order, with their lesson file paths.
std::vector<AssistedActivity*> pages_of(EnhancedUnifiedQuorvane& window) {
    // Order matches the combo and the stack, so pages[i] is the editor shown at index i.
    return {
        window.crossword_widget,         window.dialog_cards_widget,    window.true_false_widget,
        window.drag_words_widget,        window.fill_blanks_widget,     window.find_words_widget,
        window.single_choice_set_widget, window.multiple_choice_widget, window.mark_words_widget};
}

QStringList lesson_paths_of(EnhancedUnifiedQuorvane& window) {
    return {window.crossword_widget->lesson_file_path,
            window.dialog_cards_widget->lesson_file_path,
            window.true_false_widget->lesson_file_path,
            window.drag_words_widget->lesson_file_path,
            window.fill_blanks_widget->lesson_file_path,
            window.find_words_widget->lesson_file_path,
            window.single_choice_set_widget->lesson_file_path,
            window.multiple_choice_widget->lesson_file_path,
            window.mark_words_widget->lesson_file_path};
}

// The "Browse" button is held in no field.
QPushButton* browse_button_of(EnhancedUnifiedQuorvane& window) {
    // Returns null when no button reads "Browse"; callers dereference it at once.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Browse")
            return button;
    return nullptr;
}

// The theme button shows moon in light mode and sun in dark mode.
const QString sun = QStringLiteral("\u2600\uFE0F");
const QString moon = QStringLiteral("\U0001F319");

} // namespace

class TestStandaloneWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UserDialogs::begin_test_mode(); }

    void cleanup() {
        // A box nobody took, or a queued answer no prompt used, means the test left an unchecked
        // dialog behind and fails here.
        QCOMPARE(UserDialogs::take_boxes().size(), size_t(0));
        QCOMPARE(UserDialogs::drop_unused_answers(), 0);
        // Pending requests are discarded so they cannot show up in the next test's checks.
        UserDialogs::take_requests();
    }

    void construction_builds_title_sizes_pages_and_status() {
        const auto window = window_with_theme(false);
        QCOMPARE(window->windowTitle(), QString("Quorvane"));
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        QCOMPARE(window->size(), QSize(1200, 800));
        QVERIFY(!window->parent());
        QCOMPARE(window->status_bar->currentMessage(),
                 QStringLiteral("\U0001F510 Secure session ready"));
        QCOMPARE(window->statusBar(), window->status_bar);

        const QStringList names{"Crossword Puzzle",  "Dialog Cards",        "True/False Quiz",
                                "Drag the Words",    "Fill in the Blanks",  "Find the Words",
                                "Single Choice Set", "Multiple Choice Set", "Mark the Words"};
        const QStringList keys{"crossword",         "dialog_cards",    "true_false",
                               "drag_words",        "fill_blanks",     "find_words",
                               "single_choice_set", "multiple_choice", "mark_words"};
        const auto pages = pages_of(*window);
        QCOMPARE(window->activity_combo()->count(), 9);
        QCOMPARE(window->activity_stack()->count(), 9);
        for (int index = 0; index < 9; ++index) {
            QCOMPARE(window->activity_combo()->itemText(index), names[index]);
            QCOMPARE(window->activity_combo()->itemData(index).toString(), keys[index]);
            // Each page's editor widget sits in the stack at its own index and is reparented to
            // the stack.
            QCOMPARE(window->activity_stack()->widget(index), pages[index]->editor_widget());
            QCOMPARE(pages[index]->editor_widget()->parent(), window->activity_stack());
        }
        // The first page, the crossword, is current on start.
        QCOMPARE(window->current_activity(), pages[0]);
        QCOMPARE(window->activity_stack()->currentIndex(), 0);
        QCOMPARE(window->file_path_input()->placeholderText(),
                 QString("Select lesson text file..."));
    }

    void left_panel_and_splitter_keep_their_sizes() {
        const auto window = window_with_theme(false);
        // Only one splitter is expected; findChild returns the first it finds.
        auto* splitter = window->findChild<QSplitter*>();
        QVERIFY(splitter);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        QWidget* panel = splitter->widget(0);
        QCOMPARE(panel->minimumWidth(), 300);
        QCOMPARE(panel->maximumWidth(), 350);
        QCOMPARE(splitter->widget(1), window->activity_stack());
        // Widths are only settled after the window is shown, so the range is checked again once it
        // is exposed.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(panel->width() >= 300 && panel->width() <= 350);
    }

    // The rows come from the shared helper, giving a window size and a theme for each.
    void every_text_shows_whole_data() { cut_texts::add_sizes_and_themes(); }
    void every_text_shows_whole() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const auto window = window_with_theme(dark);
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Confirms the window really took the row's size, so the check below runs at that size.
        QCOMPARE(window->size(), size);
        // The result lists each text that is cut; an empty list passes, otherwise the list becomes
        // the failure message.
        const QStringList cut = editor_panel::cut_in_pages(*window, *window->activity_stack(),
                                                           *window->activity_stack());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // Every one-line field of every editor shows the start of its text, at the least size too.
    void editor_fields_show_their_start_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void editor_fields_show_their_start() {
        QFETCH(bool, dark);
        const auto window = window_with_theme(dark);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        int narrow = 0;
        for (AssistedActivity* page : pages_of(*window)) {
            // Each page is made current through the combo before looking, so its fields are laid
            // out and visible.
            window->activity_combo()->setCurrentIndex(
                window->activity_stack()->indexOf(page->editor_widget()));
            const auto look = text_start_checks::look_at(*page->editor_widget(), *window);
            QVERIFY2(look.hidden_starts.isEmpty(), qPrintable(look.hidden_starts.join('\n')));
            narrow += look.narrow;
        }
        // At least one field must be narrower than its text, or the check above would pass without
        // testing anything.
        QVERIFY(narrow > 0);
    }

    // An editor's export while an answer is written into it is refused, in this window too.
    void export_waits_for_the_answer_being_written() {
        const auto window = window_with_theme(false);
        EnhancedDialogCardsWidget& cards = *window->dialog_cards_widget;
        cards.set_lesson_file_path("/lessons/cells.txt");
        // Two generated cards start an answer being written in gradually, so filling_answer is
        // true right after.
        cards._on_questions_generated(
            Json::parse(R"({"cards": [{"question": "Sol"}, {"question": "Luna"}]})"));
        QVERIFY(cards.filling_answer());
        // A file name is queued in case export asks for one; since export must refuse first, it
        // stays unused.
        UserDialogs::queue_file_name("");
        cards.export_h5p();
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].title, QString("Warning"));
        QVERIFY(boxes[0].text.startsWith("The generated items are still being written"));
        QVERIFY(UserDialogs::take_requests().isEmpty());
        // The queued file name was never asked for, so exactly one answer is dropped.
        QCOMPARE(UserDialogs::drop_unused_answers(), 1);
        // Events are run until the writing ends, so the widget is idle before the window is
        // destroyed.
        while (cards.filling_answer())
            QCoreApplication::processEvents();
        // Any box the finished writing shows is taken here so cleanup finds none.
        UserDialogs::take_boxes();
    }

    void all_nine_editors_share_the_window_store() {
        const auto window = window_with_theme(false);
        for (AssistedActivity* page : pages_of(*window))
            QCOMPARE(page->editor_widget()->morvish, window->morvish);
    }

    void stored_theme_is_applied_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("light") << false << moon;
        QTest::newRow("dark") << true << sun;
    }
    void stored_theme_is_applied() {
        QFETCH(bool, dark);
        QFETCH(QString, symbol);
        // Computed before the window exists because theme_sheet clears the application's sheet.
        const QString expected_sheet = theme_sheet(dark);
        const auto window = window_with_theme(dark);
        QCOMPARE(window->theme_btn->text(), symbol);
        QCOMPARE(window->theme_btn->size(), QSize(60, 40));
        QCOMPARE(qApp->styleSheet(), expected_sheet);
    }

    void theme_button_toggles_and_twice_restores() {
        const QString light = theme_sheet(false);
        const QString dark = theme_sheet(true);
        const auto window = window_with_theme(false);
        window->theme_btn->click();
        // A new Morvish sees the toggled setting, so the click stored it and did not only repaint.
        QCOMPARE(Morvish().is_dark_mode(), true);
        QCOMPARE(qApp->styleSheet(), dark);
        QCOMPARE(window->theme_btn->text(), sun);
        window->theme_btn->click();
        QCOMPARE(Morvish().is_dark_mode(), false);
        QCOMPARE(qApp->styleSheet(), light);
        QCOMPARE(window->theme_btn->text(), moon);
    }

    void configuration_button_tells_whether_the_proxy_is_set() {
        const auto window = window_with_theme(false);
        // With the built-in proxy address the button reads as configured; the click shows an
        // information box naming that address.
        QCOMPARE(window->gemini_api_url, QStringLiteral(QUORVANE_PROXY_URL));
        QCOMPARE(window->config_btn->text(), QStringLiteral("\u2705 Configured"));
        QCOMPARE(window->config_btn->property("class").toString(), QString("success"));
        window->config_btn->click();
        auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Information);
        QVERIFY(boxes[0].text.contains(QStringLiteral(QUORVANE_PROXY_URL)));

        // After clearing the address the label is refreshed by calling update_config_button, and a
        // click now warns instead.
        window->gemini_api_url.clear();
        window->update_config_button();
        QCOMPARE(window->config_btn->text(), QStringLiteral("\u2699\uFE0F Configure"));
        QCOMPARE(window->config_btn->property("class").toString(), QString("danger"));
        window->config_btn->click();
        boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].icon, UserDialogs::Icon::Warning);
        QCOMPARE(boxes[0].text, QString("The AI proxy address is not set."));
    }

    void chosen_lesson_goes_to_all_nine_then_to_each_new_current() {
        const auto window = window_with_theme(false);
        UserDialogs::queue_file_name("/lessons/cells.pdf");
        browse_button_of(*window)->click();
        // The single recorded request holds the dialog title, an empty middle part, and the filter
        // list, joined by "|".
        QCOMPARE(UserDialogs::take_requests(),
                 QStringList{"Select Lesson File||Supported Files (*.txt *.docx *.odt);;Text "
                             "Files (*.txt);;Word Documents (*.docx);;OpenDocument Text "
                             "(*.odt);;All Files (*)"});
        QCOMPARE(window->file_path_input()->text(), QString("/lessons/cells.pdf"));
        QCOMPARE(window->lesson_file_path(), QString("/lessons/cells.pdf"));
        // Right after choosing, every one of the nine editors holds the chosen path.
        QCOMPARE(lesson_paths_of(*window), QStringList(9, "/lessons/cells.pdf"));

        for (AssistedActivity* page : pages_of(*window))
            page->set_lesson_file_path(QString());
        window->activity_combo()->setCurrentIndex(4);
        QCOMPARE(window->current_activity(), window->fill_blanks_widget);
        QCOMPARE(window->activity_stack()->currentWidget(), window->fill_blanks_widget);
        // Switching to index 4 gives the path only to the new current page, fill_blanks; the other
        // eight stay empty.
        QStringList expected(9, QString());
        expected[4] = "/lessons/cells.pdf";
        QCOMPARE(lesson_paths_of(*window), expected);
    }

    void cancelled_browse_and_typed_path_change_nothing() {
        const auto window = window_with_theme(false);
        window->crossword_widget->set_lesson_file_path("own.txt");
        window->file_path_input()->setText("/typed/by/hand.txt");
        // An empty name stands for a cancelled dialog.
        UserDialogs::queue_file_name(QString());
        window->browse_lesson_file();
        // Cancelling keeps no lesson, and text typed into the field does not count as a chosen
        // lesson.
        QCOMPARE(window->lesson_file_path(), QString());
        QCOMPARE(window->file_path_input()->text(), QString("/typed/by/hand.txt"));

        // Without a chosen lesson, switching pages leaves each editor's own path alone.
        window->activity_combo()->setCurrentIndex(8);
        // Going to page 8 and back to 0 makes the crossword newly current, which would hand it a
        // chosen lesson if there were one.
        window->activity_combo()->setCurrentIndex(0);
        QCOMPARE(window->current_activity(), window->crossword_widget);
        QCOMPARE(window->crossword_widget->lesson_file_path, QString("own.txt"));
        QCOMPARE(window->mark_words_widget->lesson_file_path, QString());
    }
};

// QTEST_MAIN sets up the QApplication that the widgets and qApp need.
QTEST_MAIN(TestStandaloneWindow)
#include "test_standalone_window.moc"
