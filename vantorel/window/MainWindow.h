#pragma once

#include "JsonValue.h"
#include "Morvish.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QString>
#include <QTextEdit>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AboutDialog;
class ActivityPanel;
class AssistedActivity;
class EnhancedCrosswordWidget;
class EnhancedDialogCardsWidget;
class EnhancedTrueFalseWidget;
class EnhancedDragWordsWidget;
class EnhancedFillBlanksWidget;
class EnhancedFindWordsWidget;
class EnhancedSingleChoiceSetWidget;
class EnhancedMultipleChoiceWidget;
class EnhancedMarkWordsWidget;
class QGroupBox;
class QHBoxLayout;
class QSplitter;
class QVBoxLayout;

// The program's one window: the activity, lesson, instructions and language
// controls on the left, the nine AI-assisted editors as pages on the right. Its
// constructor runs the sign-in, and builds the window while the sign-in dialog
// waits; when the sign-in is refused the window must not be shown
// (sign_in_refused()).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void init_ui();

    void tutorials_link();
    void about_win();
    void browse_lesson_file();
    void update_lesson_file_path(const QString& file_path);
    void update_instructions(const QString& instructions);
    void toggle_theme();
    void on_language_changed();
    void on_activity_changed();
    void apply_theme(bool dark_mode);

    QGroupBox* create_secure_user_section();

    void generate_questions_main();
    void export_h5p_main();

    void show_secure_login_dialog();
    void handle_secure_login_success(const Json& user_data);

    void send_secure_message();

    void handle_secure_gemini_error(const QString& error_message);
    void secure_logout();
    void set_ui_enabled(bool enabled);

    // True once a sign-in was closed without signing in; the window has then been
    // closed.
    bool sign_in_refused() const { return sign_in_refused_; }

    // The nine editors in page order.
    std::array<AssistedActivity*, 9> activity_pages() const;

    // Tests answer in the sign-in dialog's place: a user record signs in, no
    // value refuses. An empty function brings the dialog back.
    using SignInStub = std::function<std::optional<Json>()>;
    static void use_sign_in_for_tests(SignInStub stub);

    // The activity panel keeps these; the window asks it.
    AssistedActivity* current_activity() const;
    const QString& lesson_file_path() const;
    // The instructions box's text as taken at the last generation.
    const QString& instructions() const;
    QComboBox* activity_combo() const;
    QLineEdit* file_path_input() const;
    QTextEdit* instructions_input() const;
    QStackedWidget* activity_stack() const;

    std::shared_ptr<Morvish> morvish;
    QString api_base_url;
    // Null while nobody is signed in.
    Json user_data;
    QPushButton* theme_btn = nullptr;
    QComboBox* language_combo = nullptr;
    QPushButton* send_button = nullptr;
    EnhancedCrosswordWidget* crossword_widget = nullptr;
    EnhancedDialogCardsWidget* dialog_cards_widget = nullptr;
    EnhancedTrueFalseWidget* true_false_widget = nullptr;
    EnhancedDragWordsWidget* drag_words_widget = nullptr;
    EnhancedFillBlanksWidget* fill_blanks_widget = nullptr;
    EnhancedFindWordsWidget* find_words_widget = nullptr;
    EnhancedSingleChoiceSetWidget* single_choice_set_widget = nullptr;
    EnhancedMultipleChoiceWidget* multiple_choice_widget = nullptr;
    EnhancedMarkWordsWidget* mark_words_widget = nullptr;
    QScrollArea* activity_scroll = nullptr;
    QLabel* user_label = nullptr;
    QLabel* session_status = nullptr;
    // Only the latest About dialog; a closed one deletes itself.
    QPointer<AboutDialog> about_dialog;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QHBoxLayout* create_header();
    QScrollArea* create_controls_column();
    QGroupBox* create_language_group();
    QGroupBox* create_generation_group();
    QGroupBox* create_help_group();
    QScrollArea* create_activity_area();
    void add_activity_pages();
    void show_stored_language();
    bool run_sign_in();
    // Shows the sign-in dialog, or asks the tests' stub; calls closed once the dialog is closed.
    bool ask_sign_in(const std::function<void()>& closed);
    void fit_columns();

    QSplitter* splitter_ = nullptr;
    QScrollArea* controls_scroll_ = nullptr;
    bool sign_in_refused_ = false;
    std::unique_ptr<ActivityPanel> activity_panel_;
};
