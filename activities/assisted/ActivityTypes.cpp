/*
 * Keeps the single table of the nine activity types, built on first use, and answers lookups into
 * it. Each row ties a Kind to its display name, its combo key, its AssistedProfile of texts and
 * exporter, and a factory built from the kind's editor class through ActivityEditor<kind>.
 * Positions are indexes into this table, not enum values, so the table order alone decides the
 * order of the combo and the pages. Both keys and kinds are found by a linear search over the
 * rows.
 */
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

using namespace Qt::StringLiterals;

namespace {

using Kind = ActivityTypes::Kind;

// One instantiation exists per kind. It returns a new ActivityEditor<kind> as an AssistedActivity
// pointer, handing the shared morvish on by move.
template <Kind kind> AssistedActivity* activity_type_editor(std::shared_ptr<Morvish> morvish) {
    return new ActivityEditor<kind>(std::move(morvish));
}

// The row of kind, its editor made from kind's editor class.
template <Kind kind>
ActivityTypes::Entry activity_type_row(const char* display_name, const char* key,
                                       AssistedProfile profile) {
    // The row's kind comes from the same template argument as its factory, so a row's kind and its
    // editor class cannot disagree. This is what lets ActivityPanel::page<kind>() dynamic_cast a
    // page to ActivityEditor<kind> and succeed.
    return {kind, display_name, key, std::move(profile), &activity_type_editor<kind>};
}

// The rows are function-local statics, so they are built once, on the first call. That
// initialization happens once even across threads, and later calls return the same array.
// References to entries, and the literal names they point to, therefore stay valid for the rest of
// the program.
const std::array<ActivityTypes::Entry, ActivityTypes::count>& activity_type_rows() {
    // Declared before rows so it exists when they are built. Eight rows use it; the crossword row
    // has its own text ending in a newline.
    static const QString parse_refusal = QStringLiteral("Error parsing AI response: ");
    // Row order is page order. The combo lists the rows in this order, ActivityPanel adds page i
    // from row i, and both position_of overloads return indexes into this array. Moving a row
    // therefore moves its combo item and its page together, whatever the enum order. Within each
    // profile, only the crossword row sets the boolean to true. The list at the end of each
    // profile names answer keys of that type, such as "words" for the crossword.
    static const std::array<ActivityTypes::Entry, ActivityTypes::count> rows{{
        activity_type_row<Kind::crossword>("Crossword Puzzle", "crossword",
                                           {u"Generating crossword questions..."_s,
                                            u"Error generating questions: "_s,
                                            u"Save Crossword H5P"_s,
                                            &H5PExporter::export_crossword,
                                            u"Crossword exported to "_s,
                                            u"Failed to export crossword."_s,
                                            u"Crossword questions generated successfully!"_s,
                                            u"Error handling AI response:\n"_s,
                                            true,
                                            {u"words"_s, u"task_description"_s}}),
        activity_type_row<Kind::dialog_cards>("Dialog Cards", "dialog_cards",
                                              {u"Generating dialog cards..."_s,
                                               u"Error generating cards: "_s,
                                               u"Save Dialog Cards H5P"_s,
                                               &H5PExporter::export_dialog_cards,
                                               u"Dialog cards exported to "_s,
                                               u"Failed to export dialog cards."_s,
                                               u"Dialog cards generated successfully!"_s,
                                               parse_refusal,
                                               false,
                                               {u"cards"_s, u"title"_s, u"task_description"_s}}),
        activity_type_row<Kind::true_false>("True/False Quiz", "true_false",
                                            {u"Generating true/false questions..."_s,
                                             u"Error generating questions: "_s,
                                             u"Save True/False H5P"_s,
                                             &H5PExporter::export_true_false,
                                             u"True/False quiz exported to "_s,
                                             u"Failed to export true/false quiz."_s,
                                             u"True/False questions generated successfully!"_s,
                                             parse_refusal,
                                             false,
                                             {u"questions"_s}}),
        activity_type_row<Kind::drag_words>(
            "Drag the Words", "drag_words",
            {u"Generating drag words exercise..."_s,
             u"Error generating exercise: "_s,
             u"Save Drag Words H5P"_s,
             &H5PExporter::export_drag_words,
             u"Drag the Words exercise exported to "_s,
             u"Failed to export drag the words exercise."_s,
             u"Drag words exercise generated successfully!"_s,
             parse_refusal,
             false,
             {u"text_field"_s, u"distractors"_s, u"task_description"_s}}),
        activity_type_row<Kind::fill_blanks>(
            "Fill in the Blanks", "fill_blanks",
            {u"Generating fill in the blanks exercise..."_s,
             u"Error generating exercise: "_s,
             u"Save Fill in the Blanks H5P"_s,
             &H5PExporter::export_fill_blanks,
             u"Fill in the Blanks exercise exported to "_s,
             u"Failed to export fill in the blanks exercise."_s,
             u"Fill in the blanks exercise generated successfully!"_s,
             parse_refusal,
             false,
             {u"task_description"_s, u"text_with_blanks"_s}}),
        activity_type_row<Kind::find_words>(
            "Find the Words", "find_words",
            {u"Generating find the words exercise..."_s,
             u"Error generating exercise: "_s,
             u"Save Find the Words H5P"_s,
             &H5PExporter::export_find_words,
             u"Find the Words exercise exported to "_s,
             u"Failed to export find the words exercise."_s,
             u"Find the words exercise generated successfully!"_s,
             parse_refusal,
             false,
             {u"task_description"_s, u"word_list"_s, u"word_list_header"_s, u"fill_pool"_s}}),
        activity_type_row<Kind::single_choice_set>(
            "Single Choice Set", "single_choice_set",
            {u"Generating single choice questions..."_s,
             u"Error generating questions: "_s,
             u"Save Single Choice Set H5P"_s,
             &H5PExporter::export_single_choice_set,
             u"Single Choice Set quiz exported to "_s,
             u"Failed to export Single Choice Set quiz."_s,
             u"Single choice questions generated successfully!"_s,
             parse_refusal,
             false,
             {u"questions"_s}}),
        activity_type_row<Kind::multiple_choice>(
            "Multiple Choice Set", "multiple_choice",
            {u"Generating multiple choice questions..."_s,
             u"Error generating questions: "_s,
             u"Save Multiple Choice H5P"_s,
             &H5PExporter::export_multiple_choice,
             u"Multiple choice quiz exported to "_s,
             u"Failed to export multiple choice quiz."_s,
             u"Multiple choice questions generated successfully!"_s,
             parse_refusal,
             false,
             {u"questions"_s}}),
        activity_type_row<Kind::mark_words>("Mark the Words", "mark_words",
                                            {u"Generating mark the words content..."_s,
                                             u"Error generating content: "_s,
                                             u"Save Mark the Words H5P"_s,
                                             &H5PExporter::export_mark_words,
                                             u"Mark the Words activity exported to "_s,
                                             u"Failed to export mark the words activity."_s,
                                             u"Mark the words content generated successfully!"_s,
                                             parse_refusal,
                                             false,
                                             {u"task_description"_s, u"text_field"_s}}),
    }};
    return rows;
}

} // namespace

const std::array<ActivityTypes::Entry, ActivityTypes::count>& ActivityTypes::entries() {
    return activity_type_rows();
}

// This goes through position_of(kind), so a kind without a row throws std::out_of_range instead of
// indexing past the array.
const ActivityTypes::Entry& ActivityTypes::of(Kind kind) {
    return activity_type_rows()[position_of(kind)];
}

// The match is exact and case-sensitive against the key, never the display name. For example,
// "true_false" gives 2, while "True/False Quiz" gives -1, as does the empty string.
int ActivityTypes::position_of(const QString& key) {
    const auto& rows = activity_type_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (key == QLatin1String(rows[i].key))
            return static_cast<int>(i);
    // -1 lets callers such as on_activity_changed reject the key with a single range test.
    return -1;
}

std::size_t ActivityTypes::position_of(Kind kind) {
    const auto& rows = activity_type_rows();
    // The projection compares each row's kind field with kind. The search is linear over the nine
    // rows, and the first match wins.
    const auto row = std::ranges::find(rows, kind, &Entry::kind);
    if (row == rows.end())
        throw std::out_of_range("No activity type row for kind " +
                                std::to_string(static_cast<int>(kind)));
    // The distance from the start is the row index. For example, Kind::mark_words, in the last
    // row, gives 8.
    return static_cast<std::size_t>(row - rows.begin());
}
