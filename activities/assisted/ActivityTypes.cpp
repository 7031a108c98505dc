#include "ActivityTypes.h"

namespace {

constexpr std::array<ActivityTypes::Entry, ActivityTypes::count> activity_type_entries{{
    {"Crossword Puzzle", "crossword"},
    {"Dialog Cards", "dialog_cards"},
    {"True/False Quiz", "true_false"},
    {"Drag the Words", "drag_words"},
    {"Fill in the Blanks", "fill_blanks"},
    {"Find the Words", "find_words"},
    {"Single Choice Set", "single_choice_set"},
    {"Multiple Choice Set", "multiple_choice"},
    {"Mark the Words", "mark_words"},
}};

} // namespace

const std::array<ActivityTypes::Entry, ActivityTypes::count>& ActivityTypes::entries() {
    return activity_type_entries;
}

int ActivityTypes::position_of(const QString& key) {
    for (std::size_t i = 0; i < activity_type_entries.size(); ++i)
        if (key == QLatin1String(activity_type_entries[i].key))
            return static_cast<int>(i);
    return -1;
}
