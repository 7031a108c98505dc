#include "ActivityTypes.h"

#include "EnhancedCrosswordWidget.h"
#include "EnhancedDialogCardsWidget.h"
#include "EnhancedDragWordsWidget.h"
#include "EnhancedFillBlanksWidget.h"
#include "EnhancedFindWordsWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "EnhancedSingleChoiceSetWidget.h"
#include "EnhancedTrueFalseWidget.h"
#include "H5PExporter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using Kind = ActivityTypes::Kind;

template <Kind kind> AssistedActivity* activity_type_editor(std::shared_ptr<Morvish> morvish) {
    return new ActivityEditor<kind>(std::move(morvish));
}

// The row of kind, its editor made from kind's editor class.
template <Kind kind>
ActivityTypes::Entry activity_type_row(const char* display_name, const char* key,
                                       AssistedProfile profile) {
    return {kind, display_name, key, std::move(profile), &activity_type_editor<kind>};
}

const std::array<ActivityTypes::Entry, ActivityTypes::count>& activity_type_rows() {
    static const QString parse_refusal = QStringLiteral("Error parsing AI response: ");
    static const std::array<ActivityTypes::Entry, ActivityTypes::count> rows{{
        activity_type_row<Kind::crossword>("Crossword Puzzle", "crossword",
                                           {"Generating crossword questions...",
                                            "Error generating questions: ",
                                            "Save Crossword H5P",
                                            &H5PExporter::export_crossword,
                                            "Crossword exported to ",
                                            "Failed to export crossword.",
                                            "Crossword questions generated successfully!",
                                            "Error handling AI response:\n",
                                            true,
                                            {"words", "task_description"}}),
        activity_type_row<Kind::dialog_cards>("Dialog Cards", "dialog_cards",
                                              {"Generating dialog cards...",
                                               "Error generating cards: ",
                                               "Save Dialog Cards H5P",
                                               &H5PExporter::export_dialog_cards,
                                               "Dialog cards exported to ",
                                               "Failed to export dialog cards.",
                                               "Dialog cards generated successfully!",
                                               parse_refusal,
                                               false,
                                               {"cards", "title", "task_description"}}),
        activity_type_row<Kind::true_false>("True/False Quiz", "true_false",
                                            {"Generating true/false questions...",
                                             "Error generating questions: ",
                                             "Save True/False H5P",
                                             &H5PExporter::export_true_false,
                                             "True/False quiz exported to ",
                                             "Failed to export true/false quiz.",
                                             "True/False questions generated successfully!",
                                             parse_refusal,
                                             false,
                                             {"questions"}}),
        activity_type_row<Kind::drag_words>("Drag the Words", "drag_words",
                                            {"Generating drag words exercise...",
                                             "Error generating exercise: ",
                                             "Save Drag Words H5P",
                                             &H5PExporter::export_drag_words,
                                             "Drag the Words exercise exported to ",
                                             "Failed to export drag the words exercise.",
                                             "Drag words exercise generated successfully!",
                                             parse_refusal,
                                             false,
                                             {"text_field", "distractors", "task_description"}}),
        activity_type_row<Kind::fill_blanks>("Fill in the Blanks", "fill_blanks",
                                             {"Generating fill in the blanks exercise...",
                                              "Error generating exercise: ",
                                              "Save Fill in the Blanks H5P",
                                              &H5PExporter::export_fill_blanks,
                                              "Fill in the Blanks exercise exported to ",
                                              "Failed to export fill in the blanks exercise.",
                                              "Fill in the blanks exercise generated successfully!",
                                              parse_refusal,
                                              false,
                                              {"task_description", "text_with_blanks"}}),
        activity_type_row<Kind::find_words>(
            "Find the Words", "find_words",
            {"Generating find the words exercise...",
             "Error generating exercise: ",
             "Save Find the Words H5P",
             &H5PExporter::export_find_words,
             "Find the Words exercise exported to ",
             "Failed to export find the words exercise.",
             "Find the words exercise generated successfully!",
             parse_refusal,
             false,
             {"task_description", "word_list", "word_list_header", "fill_pool"}}),
        activity_type_row<Kind::single_choice_set>(
            "Single Choice Set", "single_choice_set",
            {"Generating single choice questions...",
             "Error generating questions: ",
             "Save Single Choice Set H5P",
             &H5PExporter::export_single_choice_set,
             "Single Choice Set quiz exported to ",
             "Failed to export Single Choice Set quiz.",
             "Single choice questions generated successfully!",
             parse_refusal,
             false,
             {"questions"}}),
        activity_type_row<Kind::multiple_choice>(
            "Multiple Choice Set", "multiple_choice",
            {"Generating multiple choice questions...",
             "Error generating questions: ",
             "Save Multiple Choice H5P",
             &H5PExporter::export_multiple_choice,
             "Multiple choice quiz exported to ",
             "Failed to export multiple choice quiz.",
             "Multiple choice questions generated successfully!",
             parse_refusal,
             false,
             {"questions"}}),
        activity_type_row<Kind::mark_words>("Mark the Words", "mark_words",
                                            {"Generating mark the words content...",
                                             "Error generating content: ",
                                             "Save Mark the Words H5P",
                                             &H5PExporter::export_mark_words,
                                             "Mark the Words activity exported to ",
                                             "Failed to export mark the words activity.",
                                             "Mark the words content generated successfully!",
                                             parse_refusal,
                                             false,
                                             {"task_description", "text_field"}}),
    }};
    return rows;
}

} // namespace

const std::array<ActivityTypes::Entry, ActivityTypes::count>& ActivityTypes::entries() {
    return activity_type_rows();
}

const ActivityTypes::Entry& ActivityTypes::of(Kind kind) {
    return activity_type_rows()[position_of(kind)];
}

int ActivityTypes::position_of(const QString& key) {
    const auto& rows = activity_type_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (key == QLatin1String(rows[i].key))
            return static_cast<int>(i);
    return -1;
}

std::size_t ActivityTypes::position_of(Kind kind) {
    const auto& rows = activity_type_rows();
    const auto row = std::ranges::find(rows, kind, &Entry::kind);
    if (row == rows.end())
        throw std::out_of_range("No activity type row for kind " +
                                std::to_string(static_cast<int>(kind)));
    return static_cast<std::size_t>(row - rows.begin());
}
