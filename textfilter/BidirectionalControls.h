#pragma once

#include <QChar>

// The characters that steer the direction of the text around them: the marks, the Arabic letter
// mark among them, the embeddings, overrides and isolates. Text from outside loses them, so that
// it cannot reorder the words it stands beside.
class BidirectionalControls {
public:
    static bool contains(QChar character) {
        const char16_t code = character.unicode();
        return code == 0x061C || code == 0x200E || code == 0x200F ||
               (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    }
};
