#pragma once

#include "ActivityTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

class AssistedActivity;
class Morvish;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QStackedWidget;
class QTextEdit;
class QWidget;

// What both windows share: the activity choice, the lesson file (with the extra instructions
// where the window has them) and the stack of the nine AI-assisted editors, one page per entry
// of ActivityTypes in their order. The window places the groups and the stack in its own layout;
// the panel keeps the current activity, the lesson file and the instructions, which the window
// asks it for. The window outlives the panel.
class ActivityPanel : public QObject {
    Q_OBJECT

public:
    // window: the parent of the panel's dialogs; with_instructions: whether the lesson group has
    // an instructions box; lesson_filter: the choices of the "Browse" dialog.
    ActivityPanel(QWidget& window, std::shared_ptr<Morvish> morvish, bool with_instructions,
                  QString lesson_filter);

    // "Select Activity Type", with activity_combo.
    QGroupBox* create_activity_group();
    // "Lesson Content", with file_path_input and "Browse", then instructions_input when the
    // window keeps instructions.
    QGroupBox* create_lesson_group();
    // activity_stack, still empty.
    QStackedWidget* create_activity_stack();
    // Makes the editors not yet made, in page order, and adds them to activity_stack. Until a
    // page is added, on_activity_changed does not show it.
    void add_pages();
    // Adds the pages one at a time whenever the event loop runs (a modal dialog's, say), until
    // add_pages adds the rest.
    void add_pages_while_waiting();

    void browse_lesson_file();
    void update_lesson_file_path(const QString& file_path);
    void update_instructions(const QString& instructions);
    void on_activity_changed();
    // The text of the instructions box becomes the instructions that on_activity_changed hands
    // to the page it shows.
    void take_instructions();

    // The editor shown; null until on_activity_changed has shown an added page.
    AssistedActivity* current_activity() const { return current_activity_; }
    // The file last chosen through "Browse", which file_path_input shows; the field takes no
    // typing.
    const QString& lesson_file_path() const { return lesson_file_path_; }
    // The instructions as last taken; empty for a panel without an instructions box.
    const QString& instructions() const { return instructions_; }

    // The nine editors in page order; null for a page not yet added.
    const std::array<AssistedActivity*, ActivityTypes::count>& pages() const { return pages_; }

    // The editor of kind, with its own class. Throws std::logic_error while its page is not
    // added yet.
    template <ActivityTypes::Kind kind> ActivityEditor<kind>* page() const {
        auto* editor =
            dynamic_cast<ActivityEditor<kind>*>(pages_[ActivityTypes::position_of(kind)]);
        if (!editor)
            throw std::logic_error("The page is not added yet");
        return editor;
    }

    // Points the window's nine editor fields (crossword_widget to mark_words_widget) at their
    // pages, each by its kind: a field of another editor class does not compile.
    template <class Window> void fill_page_fields(Window& window) const {
        using Kind = ActivityTypes::Kind;
        window.crossword_widget = page<Kind::crossword>();
        window.dialog_cards_widget = page<Kind::dialog_cards>();
        window.true_false_widget = page<Kind::true_false>();
        window.drag_words_widget = page<Kind::drag_words>();
        window.fill_blanks_widget = page<Kind::fill_blanks>();
        window.find_words_widget = page<Kind::find_words>();
        window.single_choice_set_widget = page<Kind::single_choice_set>();
        window.multiple_choice_widget = page<Kind::multiple_choice>();
        window.mark_words_widget = page<Kind::mark_words>();
    }

    QComboBox* activity_combo = nullptr;
    QLineEdit* file_path_input = nullptr;
    // Null for a panel without an instructions box.
    QTextEdit* instructions_input = nullptr;
    QStackedWidget* activity_stack = nullptr;

private:
    void add_page_while_waiting();
    void add_next_page();
    std::vector<AssistedActivity*> added_pages() const;

    QWidget& window_;
    const std::shared_ptr<Morvish> morvish_;
    const bool with_instructions_;
    const QString lesson_filter_;
    AssistedActivity* current_activity_ = nullptr;
    QString lesson_file_path_;
    QString instructions_;
    std::array<AssistedActivity*, ActivityTypes::count> pages_{};
    QTimer page_timer_;
};
