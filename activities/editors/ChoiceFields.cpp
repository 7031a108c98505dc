/*
 * Builds the shared inputs of one multiple choice answer and turns them into its answer record.
 * The constructor makes every input a child of this frame and gives each a placeholder, the tip's
 * coming from the subclass, while subclasses only lay the inputs out. get_choice_data reads the
 * current texts on every call and wraps each through RecordFields.
 */
#include "ChoiceFields.h"

#include "RecordFields.h"
#include "StartShowingEdit.h"

ChoiceFields::ChoiceFields(int choice_number, const QString& tip_placeholder, QWidget* parent)
    : QFrame(parent)
    , choice_number(choice_number)
    , choice_text(new StartShowingEdit({}, this))
    , is_correct(new QCheckBox(QStringLiteral("Correct"), this))
    , tip(new StartShowingEdit({}, this))
    , chosen_feedback(new StartShowingEdit({}, this))
    , not_chosen_feedback(new StartShowingEdit({}, this)) {
    // With choice_number 2 the placeholder reads "Choice 2 text".
    choice_text->setPlaceholderText(QStringLiteral("Choice %1 text").arg(choice_number));
    tip->setPlaceholderText(tip_placeholder);
    chosen_feedback->setPlaceholderText(QStringLiteral("Feedback if chosen"));
    not_chosen_feedback->setPlaceholderText(QStringLiteral("Feedback if not chosen"));
    // The placeholder is all that names a field: it still says what the field holds once filled.
    for (QLineEdit* field : {choice_text, tip, chosen_feedback, not_chosen_feedback})
        field->setToolTip(field->placeholderText());
}

Json ChoiceFields::get_choice_data() const {
    Json feedback = RecordFields::object_with_room(3);
    // The tip goes into a "p" element, both feedbacks and the choice text into "div" elements.
    feedback["tip"] = RecordFields::element("p", tip->text());
    feedback["chosenFeedback"] = RecordFields::element("div", chosen_feedback->text());
    feedback["notChosenFeedback"] = RecordFields::element("div", not_chosen_feedback->text());

    Json answer = RecordFields::object_with_room(3);
    // The flag is read from the check box at the time of the call.
    answer["correct"] = is_correct->isChecked();
    answer["tipsAndFeedback"] = std::move(feedback);
    answer["text"] = RecordFields::element("div", choice_text->text());
    return answer;
}
