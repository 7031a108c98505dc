/*
 * Holds the fixed table of texts, exporters and answer keys that tells the nine AI-assisted
 * editors apart, one row per Kind. Callers reach a row only through AssistedProfile::of, which
 * indexes by the Kind's underlying value. Each row is a brace-initialised aggregate whose values
 * go to AssistedProfile's members in declaration order, so adding or reordering a member means
 * touching all nine rows. The exporters are plain function pointers into H5PExporter.
 */
#include "AssistedProfile.h"

#include "H5PExporter.h"

#include <array>

namespace {

// Eight of the nine rows share this refusal prefix; the crossword row has its own text ending in a
// line break.
const QString parse_refusal = QStringLiteral("Error parsing AI response: ");

using Kind = AssistedProfile::Kind;

// In the order of Kind.
const std::array<AssistedProfile, 9>& assisted_profile_rows() {
    // As a function-local static it is built once, on the first call, with thread-safe
    // initialisation. It lives until the program ends, so a reference returned by of stays valid
    // for any editor that keeps one. The row order must match Kind's order: the crossword row sits
    // at index 0 and the mark-the-words row at index 8. Only the crossword row sets the flag to
    // true.
    static const std::array<AssistedProfile, 9> rows{{
        {"Generating crossword questions...",
         "Error generating questions: ",
         "_crossword.h5p",
         "Save Crossword H5P",
         &H5PExporter::export_crossword,
         "Crossword exported to ",
         "Failed to export crossword.",
         "Crossword questions generated successfully!",
         "Error handling AI response:\n",
         true,
         {"words", "task_description"}},
        {"Generating dialog cards...",
         "Error generating cards: ",
         "_dialog_cards.h5p",
         "Save Dialog Cards H5P",
         &H5PExporter::export_dialog_cards,
         "Dialog cards exported to ",
         "Failed to export dialog cards.",
         "Dialog cards generated successfully!",
         parse_refusal,
         false,
         {"cards", "title", "task_description"}},
        {"Generating true/false questions...",
         "Error generating questions: ",
         "_true_false.h5p",
         "Save True/False H5P",
         &H5PExporter::export_true_false,
         "True/False quiz exported to ",
         "Failed to export true/false quiz.",
         "True/False questions generated successfully!",
         parse_refusal,
         false,
         {"questions"}},
        {"Generating drag words exercise...",
         "Error generating exercise: ",
         "_drag_words.h5p",
         "Save Drag Words H5P",
         &H5PExporter::export_drag_words,
         "Drag the Words exercise exported to ",
         "Failed to export drag the words exercise.",
         "Drag words exercise generated successfully!",
         parse_refusal,
         false,
         {"text_field", "distractors", "task_description"}},
        {"Generating fill in the blanks exercise...",
         "Error generating exercise: ",
         "_fill_blanks.h5p",
         "Save Fill in the Blanks H5P",
         &H5PExporter::export_fill_blanks,
         "Fill in the Blanks exercise exported to ",
         "Failed to export fill in the blanks exercise.",
         "Fill in the blanks exercise generated successfully!",
         parse_refusal,
         false,
         {"task_description", "text_with_blanks"}},
        {"Generating find the words exercise...",
         "Error generating exercise: ",
         "_find_words.h5p",
         "Save Find the Words H5P",
         &H5PExporter::export_find_words,
         "Find the Words exercise exported to ",
         "Failed to export find the words exercise.",
         "Find the words exercise generated successfully!",
         parse_refusal,
         false,
         {"task_description", "word_list", "word_list_header", "fill_pool"}},
        {"Generating single choice questions...",
         "Error generating questions: ",
         "_single_choice_set.h5p",
         "Save Single Choice Set H5P",
         &H5PExporter::export_single_choice_set,
         "Single Choice Set quiz exported to ",
         "Failed to export Single Choice Set quiz.",
         "Single choice questions generated successfully!",
         parse_refusal,
         false,
         {"questions"}},
        {"Generating multiple choice questions...",
         "Error generating questions: ",
         "_multiple_choice.h5p",
         "Save Multiple Choice H5P",
         &H5PExporter::export_multiple_choice,
         "Multiple choice quiz exported to ",
         "Failed to export multiple choice quiz.",
         "Multiple choice questions generated successfully!",
         parse_refusal,
         false,
         {"questions"}},
        {"Generating mark the words content...",
         "Error generating content: ",
         "_mark_words.h5p",
         "Save Mark the Words H5P",
         &H5PExporter::export_mark_words,
         "Mark the Words activity exported to ",
         "Failed to export mark the words activity.",
         "Mark the words content generated successfully!",
         parse_refusal,
         false,
         {"task_description", "text_field"}},
    }};
    return rows;
}

} // namespace

const AssistedProfile& AssistedProfile::of(Kind kind) {
    // at() checks the bounds, so a Kind whose value is 9 or more throws std::out_of_range instead
    // of reading past the array.
    return assisted_profile_rows().at(static_cast<std::size_t>(kind));
}
