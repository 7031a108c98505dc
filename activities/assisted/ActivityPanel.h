#pragma once

#include "ActivityTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstddef>
#include <memory>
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
// of ActivityTypes in their order. The window places the groups and the stack in its own layout
// and keeps its current activity, lesson file and instructions in its own fields, which the
// panel is given and keeps up to date. The window outlives the panel.
class ActivityPanel : public QObject {
    Q_OBJECT

public:
    struct WindowFields {
        AssistedActivity*& current_activity;
        QString& lesson_file_path;
        // Null for a window without an instructions box.
        QString* instructions;
    };

    // window: the parent of the panel's dialogs; lesson_filter: the choices of the "Browse"
    // dialog.
    ActivityPanel(QWidget& window, std::shared_ptr<Morvish> morvish, WindowFields fields,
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

    // The nine editors in page order; null for a page not yet added.
    const std::array<AssistedActivity*, ActivityTypes::count>& pages() const { return pages_; }

    // Points each field, in page order, at its page.
    template <class... Page> void fill_page_fields(Page*&... fields) const {
        static_assert(sizeof...(Page) == ActivityTypes::count);
        std::size_t position = 0;
        ((fields = dynamic_cast<Page*>(pages_[position++])), ...);
    }

    QComboBox* activity_combo = nullptr;
    QLineEdit* file_path_input = nullptr;
    QTextEdit* instructions_input = nullptr;
    QStackedWidget* activity_stack = nullptr;

private:
    void add_page_while_waiting();
    void add_next_page();
    std::vector<AssistedActivity*> added_pages() const;

    QWidget& window_;
    const std::shared_ptr<Morvish> morvish_;
    const WindowFields fields_;
    const QString lesson_filter_;
    std::array<AssistedActivity*, ActivityTypes::count> pages_{};
    QTimer page_timer_;
};
