#include "AssistedFrame.h"

#include "ActivityWidget.h"
#include "AnswerShapeError.h"
#include "AnswerValues.h"
#include "ShownText.h"
#include "UserDialogs.h"

#include <QFileInfo>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

const QString lesson_needed_text = QStringLiteral("Please select a lesson file first.");
const QString error_marker_text = QStringLiteral(
    "Oops! Something went wrong with the AI response. Please refresh and try again.");
const QString export_while_filling_text =
    QStringLiteral("The generated items are still being written into the editor. Please export "
                   "once they are all in.");
const QString filled_while_choosing_text =
    QStringLiteral("Nothing was exported: generated items began to be written into the editor "
                   "while the file was chosen. Please export again once they are all in.");

// A parser's failure quotes the answer's text where it stopped, which may be all of it.
QString assisted_failure_text(const std::exception& failure) {
    return ShownText::of(failure);
}

// The file name without its last extension; dots that only begin the name mark none.
QString assisted_base_name(const QString& file_name) {
    qsizetype leading_dots = 0;
    while (leading_dots < file_name.size() && file_name[leading_dots] == u'.')
        ++leading_dots;
    const qsizetype last_dot = file_name.lastIndexOf(u'.');
    return last_dot >= leading_dots ? file_name.left(last_dot) : file_name;
}

// A running QThread must not be destroyed: a thread still running when its editor goes deletes
// itself once its run has ended.
template <class Thread>
void assisted_let_thread_go(std::unique_ptr<Thread>& held, QObject* receiver) {
    if (!held)
        return;
    QObject::disconnect(held.get(), nullptr, receiver, nullptr);
    Thread* thread = held.release();
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished() || !thread->isRunning())
        thread->deleteLater();
}

} // namespace

AssistedFrame::AssistedFrame(ActivityWidget* editor, const ActivityTypes::Entry& type)
    : editor_(editor)
    , profile_(type.profile)
    , save_suffix_(QStringLiteral("_%1.h5p").arg(QLatin1String(type.key))) {
    fill_turn_.setSingleShot(true);
    fill_turn_.setInterval(0);
    QObject::connect(&fill_turn_, &QTimer::timeout, editor, [this] { fill_next_write(); });
}

AssistedFrame::~AssistedFrame() {
    assisted_let_thread_go(ai_thread, editor_);
    if (read_thread)
        read_thread->abandon();
    assisted_let_thread_go(read_thread, editor_);
}

void AssistedFrame::set_instructions(const QString& new_instructions) {
    instructions = new_instructions;
}

void AssistedFrame::set_lesson_file_path(const QString& file_path) {
    lesson_file_path = file_path;
    make_dialog_ready_soon();
}

// Once a lesson is chosen a press can come: its busy dialog is made beforehand, on a turn of the
// event loop of its own, so that the press has only to show it.
void AssistedFrame::make_dialog_ready_soon() {
    QTimer::singleShot(0, editor_, [this] { make_dialog_ready(); });
}

// Made with its native window, which needs the editor's own first: a dialog made before the
// window is shown would stand apart from it.
void AssistedFrame::make_dialog_ready() {
    if (ready_dialog_ || lesson_file_path.isEmpty() || !editor_->window()->windowHandle())
        return;
    ready_dialog_ = new_loading_dialog();
    ready_dialog_->ensurePolished();
    ready_dialog_->winId();
}

LoadingDialog* AssistedFrame::new_loading_dialog() const {
    return new LoadingDialog(editor_, profile_.busy_text);
}

// Each dialog serves one generation.
LoadingDialog* AssistedFrame::take_ready_dialog() {
    LoadingDialog* ready = ready_dialog_;
    ready_dialog_ = nullptr;
    return ready ? ready : new_loading_dialog();
}

std::optional<QString> AssistedFrame::generate_questions(const Json&) {
    if (lesson_file_path.isEmpty()) {
        UserDialogs::warning(editor_, QStringLiteral("Warning"), lesson_needed_text);
        return std::nullopt;
    }
    // An answer still being written is part of its generation.
    if (ai_thread || read_thread || filling_) {
        UserDialogs::warning(editor_, QStringLiteral("Warning"),
                             QStringLiteral("A generation is already running."));
        return std::nullopt;
    }
    try {
        loading_dialog = take_ready_dialog();
        loading_dialog->update_status(QStringLiteral("Reading the lesson file..."));
        loading_dialog->show();
        // The counts and the language of the moment of the press.
        pending_builder_ = bind_counts();
        pending_inputs_ = {QString(), instructions, editor_->morvish->get_language()};
        _read_lesson_file();
        return QStringLiteral("success");
    } catch (const std::exception& failure) {
        refuse_start(failure);
        return std::nullopt;
    }
}

void AssistedFrame::_read_lesson_file() {
    read_thread = std::make_unique<LessonReadThread>(lesson_file_path);
    LessonReadThread* thread = read_thread.get();
    QObject::connect(
        thread, &LessonReadThread::lesson_read, editor_,
        [this, thread](const LessonReading& reading) { on_lesson_read(thread, reading); });
    thread->start();
}

void AssistedFrame::on_lesson_read(LessonReadThread* thread, const LessonReading& reading) {
    if (thread != read_thread.get())
        return;
    // Its signal is the last thing its run does, so the wait ends at once.
    read_thread->wait();
    read_thread.release()->deleteLater();
    if (reading.problem()) {
        _cleanup_loading();
        reading.show_problem(editor_);
        return;
    }
    pending_inputs_.lesson_text = *reading.text();
    try {
        start_thread(std::exchange(pending_builder_, {}), std::exchange(pending_inputs_, {}));
    } catch (const std::exception& failure) {
        refuse_start(failure);
    }
}

void AssistedFrame::refuse_start(const std::exception& failure) {
    _cleanup_loading();
    LessonReading::of_failure(assisted_failure_text(failure)).show_problem(editor_);
}

void AssistedFrame::start_thread(const PromptBuilder& builder, GenerationInputs inputs) {
    auto parsed = std::make_shared<ParsedAnswer>();
    ai_thread = std::make_unique<AIRequestThread>([builder, inputs = std::move(inputs), parsed] {
        Json result = builder(inputs);
        parsed->parse(result);
        return result;
    });
    connect_thread(ai_thread.get(), parsed);
    ai_thread->start();
}

void AssistedFrame::connect_thread(AIRequestThread* thread, std::shared_ptr<ParsedAnswer> parsed) {
    QObject::connect(thread, &AIRequestThread::finished, editor_,
                     [this, thread, parsed](const Json& r) {
                         on_thread_signal(thread, [this, &r, &parsed] {
                             parsed_ahead_ = parsed.get();
                             on_result(r);
                             parsed_ahead_ = nullptr;
                         });
                     });
    QObject::connect(thread, &AIRequestThread::error, editor_, [this, thread](const QString& m) {
        on_thread_signal(thread, [this, &m] { _on_generation_error(m); });
    });
    QObject::connect(thread, &AIRequestThread::status_update, editor_,
                     [this, thread](const QString& status) {
                         on_thread_signal(thread, [this, &status] { _on_status_update(status); });
                     });
}

template <class Slot> void AssistedFrame::on_thread_signal(AIRequestThread* thread, Slot slot) {
    if (thread != ai_thread.get())
        return; // a thread this editor no longer follows
    signalling_thread_ = thread;
    slot();
    signalling_thread_ = nullptr;
}

void AssistedFrame::_on_status_update(const QString& status) {
    if (loading_dialog)
        loading_dialog->update_status(status);
}

void AssistedFrame::_on_generation_error(const QString& error_message) {
    _cleanup_loading();
    UserDialogs::critical(editor_, QStringLiteral("Error"), profile_.error_prefix + error_message);
}

void AssistedFrame::_cleanup_loading() {
    if (loading_dialog) {
        loading_dialog->close();
        loading_dialog->deleteLater();
        loading_dialog = nullptr;
        make_dialog_ready_soon();
    }
    // Waiting is only for a thread at the end of its run: the one whose last signal is being
    // handled, or one that never started or has already ended.
    if (ai_thread && (ai_thread.get() == signalling_thread_ || !ai_thread->isRunning())) {
        ai_thread->quit();
        ai_thread->wait();
        ai_thread.release()->deleteLater();
    }
}

void AssistedFrame::_on_questions_generated(const Json& result) {
    const Box box = settle_answer(result);
    _cleanup_loading();
    if (filling_) {
        filled_box_ = box;
        start_filling();
    } else if (box.icon != UserDialogs::Icon::None) {
        UserDialogs::show_box(box.icon, editor_, box.title, box.text);
    }
}

bool AssistedFrame::filling_answer() const {
    return filling_.has_value();
}

// The rows written later must stay as they are until then: the editor takes no input.
void AssistedFrame::start_filling() {
    editor_->lay_out_hidden_tabs();
    editor_->setEnabled(false);
    fill_turn_.start();
}

// Each write is laid out in its own turn, on a tab not shown too: left for the tab's opening, the
// whole answer's layout would hold that one turn.
void AssistedFrame::fill_next_write() {
    try {
        const bool more = filling_->apply_next();
        editor_->lay_out_hidden_tabs();
        if (more) {
            fill_turn_.start();
            return;
        }
        // The teacher reads a new generation from its first items, wherever the tabs were.
        editor_->show_first_items();
        end_filling(filled_box_);
    } catch (const std::exception& failure) {
        end_filling({UserDialogs::Icon::Critical, QStringLiteral("Error"),
                     profile_.refused_prefix + assisted_failure_text(failure)});
    }
}

void AssistedFrame::end_filling(const Box& box) {
    filling_.reset();
    editor_->setEnabled(true);
    if (box.icon != UserDialogs::Icon::None)
        UserDialogs::show_box(box.icon, editor_, box.title, box.text);
}

AssistedFrame::Box AssistedFrame::settle_answer(const Json& result) {
    Json answer;
    try {
        answer = parsed_answer(result);
    } catch (const std::exception& failure) {
        return unreadable_answer_box(result, failure);
    }
    try {
        if (AnswerValues::is_error_marker(answer))
            return {UserDialogs::Icon::Critical, QStringLiteral("Error"), error_marker_text};
        if (!AnswerValues::fills_any(answer, profile_.answer_keys))
            return {UserDialogs::Icon::Warning, QStringLiteral("Warning"),
                    QStringLiteral("The AI returned no usable content. Please try again.")};
        // The texts the plan takes are the ones written: only their emoji count.
        const AnswerValues::EmojiTally emoji;
        AnswerPlan plan = plan_answer(answer);
        emoji.check();
        filling_ = std::move(plan);
        if (!filling_->announce)
            return {};
        return {UserDialogs::Icon::Information, QStringLiteral("Success"), profile_.generated_text};
    } catch (const AnswerShapeError& shape) {
        return {UserDialogs::Icon::Warning, QStringLiteral("Warning"),
                assisted_failure_text(shape)};
    } catch (const std::exception& failure) {
        return {UserDialogs::Icon::Critical, QStringLiteral("Error"),
                profile_.refused_prefix + assisted_failure_text(failure)};
    }
}

// A text result is the model's own text; anything else was parsed by the prompt builder. The
// request thread parsed it already; a result handed to the slot by other means is parsed here.
Json AssistedFrame::parsed_answer(const Json& result) const {
    if (parsed_ahead_)
        return parsed_ahead_->take();
    return ParsedAnswer::of(result);
}

AssistedFrame::Box AssistedFrame::unreadable_answer_box(const Json& result,
                                                        const std::exception& failure) const {
    const QString reason = assisted_failure_text(failure);
    if (!profile_.shows_raw_answer)
        return {UserDialogs::Icon::Critical, QStringLiteral("Error"),
                profile_.refused_prefix + reason};
    return {UserDialogs::Icon::Critical, QStringLiteral("Error"),
            QStringLiteral("Failed to parse AI response:\n") + reason +
                QStringLiteral("\nRaw result:\n") +
                ShownText::cut(result.get_ref<const std::string&>(), ShownText::box)};
}

// The editor is read whole, never while an answer is written into it: a package holds all of one
// answer or none of it.
void AssistedFrame::export_package() {
    if (lesson_file_path.isEmpty()) {
        UserDialogs::warning(editor_, QStringLiteral("Warning"), lesson_needed_text);
        return;
    }
    if (refused_while_filling(export_while_filling_text))
        return;
    const QString path = UserDialogs::save_file_name(
        editor_, profile_.save_title, proposed_file_name(), QStringLiteral("H5P Files (*.h5p)"));
    // The dialog's own event loop writes an answer that came in while it was open.
    if (path.isEmpty() || refused_while_filling(filled_while_choosing_text))
        return;
    QString reason;
    try {
        if (profile_.exporter(editor_->get_activity_data(), path, &reason)) {
            UserDialogs::information(editor_, QStringLiteral("Success"),
                                     profile_.exported_text + path);
            return;
        }
    } catch (const std::exception& failure) {
        reason = assisted_failure_text(failure);
    }
    UserDialogs::critical(editor_, QStringLiteral("Error"),
                          profile_.export_failed_text + u'\n' + reason);
}

bool AssistedFrame::refused_while_filling(const QString& refusal) const {
    if (!filling_)
        return false;
    UserDialogs::warning(editor_, QStringLiteral("Warning"), refusal);
    return true;
}

QString AssistedFrame::proposed_file_name() const {
    return assisted_base_name(QFileInfo(lesson_file_path).fileName()) + save_suffix_;
}
