/*
 * Gathers the AI-assisted editor classes behind one table so tests and fuzzing can treat them
 * alike. Each entry pairs a name with three functions: one makes the widget, one delivers a result
 * the way the program does, and one reads the widget back into a Json record. Snapshots are built
 * from per-class overloads that turn text fields, combo boxes, spin boxes and check boxes into
 * keyed records through a small helper. A result is delivered by running the frame's own request
 * thread with a function that returns it. The event loop then turns until that thread has cleared
 * and until the frame has finished filling in the answer.
 */
#pragma once

// The nine AI-assisted editors for tests and fuzzing: how to make each, hand it a result, and
// read back every field an answer can write.

#include "EnhancedCrosswordWidget.h"
#include "EnhancedDialogCardsWidget.h"
#include "EnhancedDragWordsWidget.h"
#include "EnhancedFillBlanksWidget.h"
#include "EnhancedFindWordsWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "EnhancedSingleChoiceSetWidget.h"
#include "EnhancedTrueFalseWidget.h"

#include <QAnyStringView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

namespace assisted_widgets {

// A QString becomes a std::string through toStdString, which encodes it as UTF-8, so the snapshot
// holds the text as the field shows it.
inline Json text_of(const QLineEdit* field) {
    return field->text().toStdString();
}

inline Json text_of(const QTextEdit* field) {
    return field->toPlainText().toStdString();
}

// Snapshots are built by moving, not copying: the fuzz target takes them after every input.
inline std::pair<const char*, Json> field(const char* key, Json value) {
    return {key, std::move(value)};
}

// The pairs arrive by value, and the comma fold assigns them left to right, so moving each second
// only empties this function's own copy.
template <class... Fields> Json record_of(Fields... fields) {
    Json record = Json::object();
    ((record[fields.first] = std::move(fields.second)), ...);
    return record;
}

// Orientation is read as the combo box's shown text rather than its index, so a snapshot records
// the label a user would see.
inline Json snapshot(EnhancedCrosswordWidget& w) {
    Json rows = Json::array();
    for (const auto& row : w.word_widgets)
        rows.push_back(
            record_of(field("answer", text_of(row.answer)), field("clue", text_of(row.clue)),
                      field("orientation", row.orientation->currentText().toStdString())));
    return record_of(field("rows", std::move(rows)),
                     field("task_description", text_of(w.task_description)));
}

inline Json snapshot(EnhancedDialogCardsWidget& w) {
    Json rows = Json::array();
    for (const auto& row : w.card_widgets)
        rows.push_back(
            record_of(field("front", text_of(row.front)), field("back", text_of(row.back))));
    return record_of(field("rows", std::move(rows)), field("title", text_of(w.title)),
                     field("description", text_of(w.description)));
}

// Each question's answer is the current text of its combo box, next to both feedback texts.
inline Json snapshot(EnhancedTrueFalseWidget& w) {
    Json rows = Json::array();
    for (const auto& row : w.question_widgets)
        rows.push_back(record_of(field("question", text_of(row.question_text)),
                                 field("answer", row.correct_answer->currentText().toStdString()),
                                 field("correct_feedback", text_of(row.correct_feedback)),
                                 field("wrong_feedback", text_of(row.wrong_feedback))));
    return record_of(field("rows", std::move(rows)));
}

// The spin box count and the list of distractor rows are recorded separately, so a snapshot shows
// any gap between the number asked for and the rows that exist.
inline Json snapshot(EnhancedDragWordsWidget& w) {
    Json distractors = Json::array();
    for (const auto& row : w.distractor_widgets)
        distractors.push_back(text_of(row.distractor_text));
    return record_of(field("text_field", text_of(w.text_field)),
                     field("task_description", text_of(w.task_description)),
                     field("num_distractors", w.num_distractors->value()),
                     field("distractors", std::move(distractors)));
}

inline Json snapshot(EnhancedFillBlanksWidget& w) {
    return record_of(field("task_description", text_of(w.task_description)),
                     field("text_content", text_of(w.text_content)));
}

inline Json snapshot(EnhancedFindWordsWidget& w) {
    return record_of(field("task_description", text_of(w.task_description)),
                     field("word_list", text_of(w.word_list)),
                     field("word_list_header", text_of(w.word_list_header)),
                     field("fill_pool", text_of(w.fill_pool)));
}

// Answers keep the order of the row's inputs, so a change of order shows up as a different
// snapshot.
inline Json snapshot(EnhancedSingleChoiceSetWidget& w) {
    Json rows = Json::array();
    for (const auto& row : w.question_widgets) {
        Json answers = Json::array();
        for (const QLineEdit* input : row.answer_inputs)
            answers.push_back(text_of(input));
        rows.push_back(record_of(field("question", text_of(row.question_text)),
                                 field("answers", std::move(answers))));
    }
    return record_of(field("rows", std::move(rows)));
}

inline Json snapshot(EnhancedMultipleChoiceWidget& w) {
    Json rows = Json::array();
    for (const auto& question : w.question_widgets) {
        // Each question's fields live on its panel widget, and its choices are nested as records
        // inside its row.
        const MultipleChoiceQuestionWidget* panel = question.widget;
        Json choices = Json::array();
        for (const ChoiceWidget* choice : panel->choice_widgets)
            choices.push_back(
                record_of(field("text", text_of(choice->choice_text)),
                          field("correct", choice->is_correct->isChecked()),
                          field("tip", text_of(choice->tip)),
                          field("chosen_feedback", text_of(choice->chosen_feedback)),
                          field("not_chosen_feedback", text_of(choice->not_chosen_feedback))));
        rows.push_back(record_of(field("question", text_of(panel->question_text)),
                                 field("single_point", panel->single_point->isChecked()),
                                 field("random_answers", panel->random_answers->isChecked()),
                                 field("choices", std::move(choices))));
    }
    return record_of(field("rows", std::move(rows)));
}

inline Json snapshot(EnhancedMarkWordsWidget& w) {
    return record_of(field("task_description", text_of(w.task_description)),
                     field("text_field", text_of(w.text_field)));
}

// One kind of AI-assisted editor, reached through its common faces.
struct AssistedKind {
    QString name;
    // Takes the shared object each editor is built with and hands back ownership of a new widget.
    std::function<std::unique_ptr<ActivityWidget>(std::shared_ptr<Morvish>)> make;
    // Hands a result to the class's own result slot, and waits until an accepted answer is
    // written.
    std::function<void(ActivityWidget&, const Json&)> deliver;
    // Reads the widget back through the class's own snapshot overload.
    std::function<Json(ActivityWidget&)> snapshot;
};

// An accepted answer is written in the turns of the event loop after its slot.
inline void finish_filling(const AssistedFrame& frame) {
    // This returns at once when no answer is being filled, and otherwise handles pending events
    // without blocking until filling ends.
    while (frame.filling_answer())
        QCoreApplication::processEvents();
}

// The way the program hands it over: from a request thread, which parses a text result before
// the class's result slot takes it.
inline void deliver_result(AssistedFrame& frame, const Json& result) {
    // The result is captured by copy, so the thread never refers to the caller's object, and it
    // ignores the inputs it is given.
    frame.start_thread([result](const GenerationInputs&) { return result; });
    // WaitForMoreEvents sleeps until an event arrives, so this loop depends on events reaching the
    // main thread until ai_thread is cleared.
    while (frame.ai_thread)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Only after the thread has gone can the accepted answer's later writes be waited for.
    finish_filling(frame);
}

// Both casts assume the widget was made by this same entry's make; a widget of another kind must
// not be passed to it. Widget also has to be an AssistedFrame for deliver_result to accept it.
template <class Widget> AssistedKind assisted_kind(QString name) {
    return {name, [](std::shared_ptr<Morvish> m) { return std::make_unique<Widget>(m); },
            [](ActivityWidget& w, const Json& r) { deliver_result(static_cast<Widget&>(w), r); },
            [](ActivityWidget& w) { return snapshot(static_cast<Widget&>(w)); }};
}

inline AssistedFrame& frame_of(ActivityWidget& widget) {
    // A reference dynamic_cast throws std::bad_cast when the widget is not an AssistedFrame,
    // rather than returning null.
    return dynamic_cast<AssistedFrame&>(widget);
}

// In the order of the main window.
inline const std::vector<AssistedKind>& assisted_kinds() {
    // Built once on first call, a function-local static whose initialisation C++ makes
    // thread-safe; its nine entries share no state.
    static const std::vector<AssistedKind> kinds{
        assisted_kind<EnhancedCrosswordWidget>("crossword"),
        assisted_kind<EnhancedDialogCardsWidget>("dialog_cards"),
        assisted_kind<EnhancedTrueFalseWidget>("true_false"),
        assisted_kind<EnhancedDragWordsWidget>("drag_words"),
        assisted_kind<EnhancedFillBlanksWidget>("fill_blanks"),
        assisted_kind<EnhancedFindWordsWidget>("find_words"),
        assisted_kind<EnhancedSingleChoiceSetWidget>("single_choice_set"),
        assisted_kind<EnhancedMultipleChoiceWidget>("multiple_choice"),
        assisted_kind<EnhancedMarkWordsWidget>("mark_words"),
    };
    return kinds;
}

// The name is a view taken by value: the kind returned lies in the static table, never in a
// temporary the caller made for the name, and so the compiler sees.
inline const AssistedKind& assisted_kind_named(QAnyStringView name) {
    // The search is linear and returns the first entry whose name matches.
    for (const AssistedKind& kind : assisted_kinds())
        if (QAnyStringView::equal(kind.name, name))
            return kind;
    // An unknown name throws rather than returning a default, and the message carries that name.
    throw std::invalid_argument("no assisted kind " + name.toString().toStdString());
}

} // namespace assisted_widgets
