#pragma once

#include <QChar>

#include <unicode/uchar.h>

// The characters that steer the direction of the text around them, as Unicode's Bidi_Control
// property names them: the marks, the embeddings, overrides and isolates. Text from outside loses
// them, so that it cannot reorder the words it stands beside. Each is one UTF-16 unit.
class BidirectionalControls {
public:
    static bool contains(QChar character) {
        return u_hasBinaryProperty(character.unicode(), UCHAR_BIDI_CONTROL);
    }
};
