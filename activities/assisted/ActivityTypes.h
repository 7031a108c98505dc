#pragma once

#include "AssistedProfile.h"

#include <QString>

#include <array>
#include <memory>

class AssistedActivity;
class EnhancedCrosswordWidget;
class EnhancedDialogCardsWidget;
class EnhancedDragWordsWidget;
class EnhancedFillBlanksWidget;
class EnhancedFindWordsWidget;
class EnhancedMarkWordsWidget;
class EnhancedMultipleChoiceWidget;
class EnhancedSingleChoiceSetWidget;
class EnhancedTrueFalseWidget;
class Morvish;

// The nine activity types, one entry each, in the order of the activity box and of the windows'
// pages. Everything in which the types differ is read from here.
class ActivityTypes {
public:
    ActivityTypes() = delete;

    enum class Kind {
        crossword,
        dialog_cards,
        true_false,
        drag_words,
        fill_blanks,
        find_words,
        single_choice_set,
        multiple_choice,
        mark_words
    };

    struct Entry {
        Kind kind;
        const char* display_name;
        const char* key;
        // The texts of its editor's generation and export; its exporter names the template.
        AssistedProfile profile;
        // A new AI-assisted editor of the type (ActivityEditor<kind>), without a parent,
        // sharing morvish.
        AssistedActivity* (*make_editor)(std::shared_ptr<Morvish> morvish);
    };
    static constexpr std::size_t count = 9;

    static const std::array<Entry, count>& entries();
    // The entry of kind, wherever it stands among the entries.
    static const Entry& of(Kind kind);
    // Page position of a key; -1 for a key that is none of the nine.
    static int position_of(const QString& key);
    static std::size_t position_of(Kind kind);
};

// The AI-assisted editor class of each activity type: the entries make their editors from it, so
// an editor asked for by its kind has this class.
template <ActivityTypes::Kind kind> struct ActivityEditorOf;
template <> struct ActivityEditorOf<ActivityTypes::Kind::crossword> {
    using type = EnhancedCrosswordWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::dialog_cards> {
    using type = EnhancedDialogCardsWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::true_false> {
    using type = EnhancedTrueFalseWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::drag_words> {
    using type = EnhancedDragWordsWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::fill_blanks> {
    using type = EnhancedFillBlanksWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::find_words> {
    using type = EnhancedFindWordsWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::single_choice_set> {
    using type = EnhancedSingleChoiceSetWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::multiple_choice> {
    using type = EnhancedMultipleChoiceWidget;
};
template <> struct ActivityEditorOf<ActivityTypes::Kind::mark_words> {
    using type = EnhancedMarkWordsWidget;
};
template <ActivityTypes::Kind kind> using ActivityEditor = typename ActivityEditorOf<kind>::type;
