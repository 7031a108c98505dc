#pragma once

#include <QString>

#include <array>

// The nine activity types in the order of the activity box and of the window's pages.
class ActivityTypes {
public:
    ActivityTypes() = delete;

    struct Entry {
        const char* display_name;
        const char* key;
    };
    static constexpr std::size_t count = 9;

    static const std::array<Entry, count>& entries();
    // Page position of a key; -1 for a key that is none of the nine.
    static int position_of(const QString& key);
};
