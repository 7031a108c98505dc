#pragma once

#include "AssistedProfile.h"

#include <QString>

#include <array>
#include <memory>

class AssistedActivity;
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
        // A new AI-assisted editor of the type, without a parent, sharing morvish.
        AssistedActivity* (*make_editor)(std::shared_ptr<Morvish> morvish);
    };
    static constexpr std::size_t count = 9;

    static const std::array<Entry, count>& entries();
    static const Entry& of(Kind kind);
    // Page position of a key; -1 for a key that is none of the nine.
    static int position_of(const QString& key);
};
