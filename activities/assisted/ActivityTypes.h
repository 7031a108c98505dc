#pragma once

#include "AssistedProfile.h"

#include <QString>

#include <array>
#include <memory>
#include <tuple>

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
// an editor asked for by its kind has this class. A kind without a class here does not compile.
template <ActivityTypes::Kind of_kind, class Editor> struct KindEditor {
    static constexpr ActivityTypes::Kind kind = of_kind;
    using type = Editor;
};
using ActivityEditors =
    std::tuple<KindEditor<ActivityTypes::Kind::crossword, EnhancedCrosswordWidget>,
               KindEditor<ActivityTypes::Kind::dialog_cards, EnhancedDialogCardsWidget>,
               KindEditor<ActivityTypes::Kind::true_false, EnhancedTrueFalseWidget>,
               KindEditor<ActivityTypes::Kind::drag_words, EnhancedDragWordsWidget>,
               KindEditor<ActivityTypes::Kind::fill_blanks, EnhancedFillBlanksWidget>,
               KindEditor<ActivityTypes::Kind::find_words, EnhancedFindWordsWidget>,
               KindEditor<ActivityTypes::Kind::single_choice_set, EnhancedSingleChoiceSetWidget>,
               KindEditor<ActivityTypes::Kind::multiple_choice, EnhancedMultipleChoiceWidget>,
               KindEditor<ActivityTypes::Kind::mark_words, EnhancedMarkWordsWidget>>;

template <ActivityTypes::Kind kind, std::size_t index = 0> consteval std::size_t editor_index() {
    if constexpr (std::tuple_element_t<index, ActivityEditors>::kind == kind)
        return index;
    else
        return editor_index<kind, index + 1>();
}

template <ActivityTypes::Kind kind>
using ActivityEditor = typename std::tuple_element_t<editor_index<kind>(), ActivityEditors>::type;
