#pragma once

#include "EnhancedCrosswordWidget.h"
#include "EnhancedDialogCardsWidget.h"
#include "EnhancedDragWordsWidget.h"
#include "EnhancedFillBlanksWidget.h"
#include "EnhancedFindWordsWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "EnhancedSingleChoiceSetWidget.h"
#include "EnhancedTrueFalseWidget.h"
#include "JsonValue.h"
#include "UnifiedQuorvane.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ActivityPanel;
class AssistedActivity;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QVBoxLayout;
class SecureAPIWorker;

// The standalone generator window: the nine AI-assisted editors as pages chosen by an activity
// combo, a lesson-file chooser, a configuration button and a theme switch, plus a sign-in and a
// request test against the program's AI proxy.
class EnhancedUnifiedQuorvane : public UnifiedQuorvane {
    Q_OBJECT

public:
    // A fully built window: the only way to make one.
    static std::unique_ptr<EnhancedUnifiedQuorvane> create();
    ~EnhancedUnifiedQuorvane() override;

    // The activity panel keeps these; the window asks it. The editor shown is null until
    // setup_ui has chosen one; text typed into the path field is never the lesson file.
    AssistedActivity* current_activity() const;
    const QString& lesson_file_path() const;
    QComboBox* activity_combo() const;
    QLineEdit* file_path_input() const;
    QStackedWidget* activity_stack() const;

    QPushButton* config_btn = nullptr;
    QPushButton* theme_btn = nullptr;
    EnhancedCrosswordWidget* crossword_widget = nullptr;
    EnhancedDialogCardsWidget* dialog_cards_widget = nullptr;
    EnhancedTrueFalseWidget* true_false_widget = nullptr;
    EnhancedDragWordsWidget* drag_words_widget = nullptr;
    EnhancedFillBlanksWidget* fill_blanks_widget = nullptr;
    EnhancedFindWordsWidget* find_words_widget = nullptr;
    EnhancedSingleChoiceSetWidget* single_choice_set_widget = nullptr;
    EnhancedMultipleChoiceWidget* multiple_choice_widget = nullptr;
    EnhancedMarkWordsWidget* mark_words_widget = nullptr;
    QStatusBar* status_bar = nullptr;

    // The request test's controls.
    QLineEdit* url_input = nullptr;
    QTextEdit* input_text = nullptr;
    QPlainTextEdit* response_text = nullptr;
    QLabel* user_label = nullptr;
    QLabel* session_status = nullptr;
    QPushButton* send_button = nullptr;

    std::optional<Json> user_data;
    std::optional<QString> session_token;
    // The account backend at first, then the trimmed address of the last request test that got
    // that far. Sign-in never uses it: the dialog talks to the program's own backend.
    QString api_base_url = QStringLiteral(QUORVANE_BACKEND_URL);
    // Where request tests are posted: the program's AI proxy, never an address typed in.
    QString gemini_api_url = QStringLiteral(QUORVANE_PROXY_URL);
    // The latest request test's worker; it deletes itself once its run has ended.
    QPointer<SecureAPIWorker> worker;

public slots:
    void apply_theme(bool dark_mode) override;
    void toggle_theme();
    void update_config_button();
    void open_configuration();
    void browse_lesson_file();
    void update_lesson_file_path(const QString& file_path);
    void on_activity_changed();

    void send_secure_message(const QString& message);
    void handle_secure_gemini_response(const Json& response_data);
    void handle_secure_gemini_error(const QString& error_message);
    void show_secure_error(const QString& message);
    void set_ui_enabled(bool enabled);
    void secure_logout();
    void show_secure_login_dialog();
    void handle_secure_login_success(const Json& user);

protected:
    EnhancedUnifiedQuorvane();

    void setup_ui() override;

private:
    void add_header(QVBoxLayout& main_layout);
    QWidget* make_left_panel();
    void add_request_test(QVBoxLayout& panel_layout);
    QStackedWidget* make_activity_stack();
    // The refusal text for a request test, or nothing when it may go.
    std::optional<QString> refuse_request(const QString& message);
    void start_request_test(const QString& message);
    void show_signed_out();

    std::unique_ptr<ActivityPanel> activity_panel_;
};
