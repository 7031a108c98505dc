#pragma once

// What an answer counts as emoji, read by the tests from ICU's Unicode data one code point at a
// time, beside the program's own reading of it: what is drawn as a picture by default, every
// pictograph, flags' letters and skin tones, the tags of a region's flag, a keycap, the selector
// that asks for an emoji's picture, and the code points of private use, which a font may draw as
// anything.

#include "JsonValue.h"

#include <QString>

#include <unicode/uchar.h>

#include <vector>

namespace unicode_emoji {

inline UChar32 named(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    return u_charFromName(U_UNICODE_CHAR_NAME, name, &status);
}

// Drawn as a picture by default, or a pictograph that can be.
inline bool pictograph(UChar32 code_point) {
    return u_hasBinaryProperty(code_point, UCHAR_EMOJI_PRESENTATION) ||
           u_hasBinaryProperty(code_point, UCHAR_EXTENDED_PICTOGRAPHIC);
}

// What joins an emoji's picture or makes one of other characters.
inline bool emoji_part(UChar32 code_point) {
    static const UChar32 keycap = named("COMBINING ENCLOSING KEYCAP");
    static const UChar32 picture_selector = named("VARIATION SELECTOR-16");
    return u_hasBinaryProperty(code_point, UCHAR_REGIONAL_INDICATOR) ||
           u_hasBinaryProperty(code_point, UCHAR_EMOJI_MODIFIER) ||
           ublock_getCode(code_point) == UBLOCK_TAGS || code_point == keycap ||
           code_point == picture_selector;
}

inline bool private_use(UChar32 code_point) {
    return u_charType(code_point) == U_PRIVATE_USE_CHAR;
}

inline bool counted(UChar32 code_point) {
    return pictograph(code_point) || emoji_part(code_point) || private_use(code_point);
}

// Every code point for which test holds, in order.
template <class Test> std::vector<char32_t> code_points_where(Test test) {
    std::vector<char32_t> found;
    for (UChar32 code_point = 0; code_point <= UCHAR_MAX_VALUE; ++code_point)
        if (test(code_point))
            found.push_back(char32_t(code_point));
    return found;
}

// The code points an answer counts, and the emoji among them: all but those of private use.
inline const std::vector<char32_t>& counted_code_points() {
    static const std::vector<char32_t> all = code_points_where(counted);
    return all;
}
inline const std::vector<char32_t>& emoji_code_points() {
    static const std::vector<char32_t> emoji =
        code_points_where([](UChar32 c) { return pictograph(c) || emoji_part(c); });
    return emoji;
}

inline QString text_of(const std::vector<char32_t>& code_points) {
    return QString::fromUcs4(code_points.data(), qsizetype(code_points.size()));
}

inline qsizetype counted_in(const QString& text) {
    qsizetype count = 0;
    for (const uint code_point : text.toUcs4())
        count += counted(UChar32(code_point));
    return count;
}

// The code points counted in the texts of value, at any depth.
inline qsizetype counted_in(const Json& value) {
    if (value.is_string())
        return counted_in(QString::fromStdString(value.get<std::string>()));
    qsizetype count = 0;
    if (value.is_structured())
        for (const Json& element : value)
            count += counted_in(element);
    return count;
}

} // namespace unicode_emoji
