#pragma once

#include "AIRequestThread.h"
#include "ActivityTypes.h"
#include "AnswerPlan.h"
#include "AssistedActivity.h"
#include "AssistedProfile.h"
#include "LessonReadThread.h"
#include "LoadingDialog.h"
#include "ParsedAnswer.h"
#include "UserDialogs.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ActivityWidget;

// What the GUI thread hands to a prompt builder when a generation starts.
struct GenerationInputs {
    QString lesson_text;
    QString instructions;
    QString language;
    // Passed as the builders' api_key, which they accept and never read: the request goes to
    // talvern's own endpoint, which is this same address.
    QString proxy_address = QStringLiteral(QUORVANE_PROXY_URL);
};

// The generation and export steps of the nine AI-assisted editors, written once. The editor
// class that mixes it in gives its profile, the prompt builder with its counts, and the writes of
// an answer.
//
// One generation runs at a time: the lesson is read on read_thread, then the request runs on
// ai_thread, both behind the busy dialog. Each thread is held from its start until a slot of its
// own last signal has waited for it; nothing else waits for it, and an editor destroyed while
// one runs leaves it to end by itself, its lesson reading abandoned.
class AssistedFrame : public AssistedActivity {
public:
    using PromptBuilder = std::function<Json(const GenerationInputs&)>;

    AssistedFrame(const AssistedFrame&) = delete;
    AssistedFrame& operator=(const AssistedFrame&) = delete;
    ~AssistedFrame() override;

    void set_instructions(const QString& instructions) override;
    void set_lesson_file_path(const QString& file_path) override;
    std::optional<QString> generate_questions(const Json& user_data) override;

    // Starts reading the lesson file on read_thread; its outcome comes back to the editor.
    void _read_lesson_file();
    // The result slot: clean, parse, recognise the error marker, check the whole answer, fill,
    // end the busy state, one box.
    void _on_questions_generated(const Json& result);
    void _on_status_update(const QString& status);
    void _on_generation_error(const QString& error_message);
    void _cleanup_loading();
    // Whether an accepted answer is still being written into the editor; an export is refused
    // meanwhile.
    bool filling_answer() const;

    // Runs builder on a new request thread behind the busy dialog, if any, as a generation does
    // once its lesson is read: its result reaches the class's result slot, its failure
    // _on_generation_error. Only while no request runs. Tests hand answers in through it.
    void start_thread(const PromptBuilder& builder, GenerationInputs inputs = {});

    QString lesson_file_path;
    QPointer<LoadingDialog> loading_dialog;
    std::unique_ptr<AIRequestThread> ai_thread;
    std::unique_ptr<LessonReadThread> read_thread;
    QString instructions;

protected:
    AssistedFrame(ActivityWidget* editor, const ActivityTypes::Entry& type);

    void export_package();

    // Reads the editor's counts now and binds them to the activity's prompt builder.
    virtual PromptBuilder bind_counts() = 0;
    // The class's result slot, which the request thread's result goes to.
    virtual void on_result(const Json& result) { _on_questions_generated(result); }
    // Checks the whole answer and gathers its writes. Throws AnswerShapeError for an answer of
    // an unusable shape and std::exception naming what else it refuses.
    virtual AnswerPlan plan_answer(const Json& answer) = 0;

private:
    struct Box {
        UserDialogs::Icon icon = UserDialogs::Icon::None;
        QString title;
        QString text;
    };

    void make_dialog_ready_soon();
    void make_dialog_ready();
    LoadingDialog* new_loading_dialog() const;
    LoadingDialog* take_ready_dialog();
    void on_lesson_read(LessonReadThread* thread, const LessonReading& reading);
    void refuse_start(const std::exception& failure);
    void connect_thread(AIRequestThread* thread, std::shared_ptr<ParsedAnswer> parsed);
    template <class Slot> void on_thread_signal(AIRequestThread* thread, Slot slot);
    Box settle_answer(const Json& result);
    void start_filling();
    void fill_next_write();
    void end_filling(const Box& box);
    Json parsed_answer(const Json& result) const;
    Box unreadable_answer_box(const Json& result, const std::exception& failure) const;
    // Shows refusal and tells true while an answer is being written.
    bool refused_while_filling(const QString& refusal) const;
    QString proposed_file_name() const;

    ActivityWidget* const editor_;
    const AssistedProfile& profile_;
    const QString save_suffix_;
    // The thread whose signal is being handled; only it may be waited for.
    const AIRequestThread* signalling_thread_ = nullptr;
    // The request thread's parse of the result being handled.
    ParsedAnswer* parsed_ahead_ = nullptr;
    // The busy dialog of the next generation, made before the press.
    QPointer<LoadingDialog> ready_dialog_;
    // What the press gave the generation, kept while the lesson is read.
    PromptBuilder pending_builder_;
    GenerationInputs pending_inputs_;
    // The accepted answer being written, a write in each turn of the window's thread while the
    // editor takes no input, and the box shown once it is written.
    std::optional<AnswerPlan> filling_;
    Box filled_box_;
    QTimer fill_turn_;
};
