#pragma once

#include "JsonValue.h"

#include <QString>

#include <initializer_list>
#include <string>
#include <utility>

class QCheckBox;

// Builds the values of content-record fields from what the editors' widgets hold. Every text the
// teacher typed or the AI wrote goes through escaped() (& < > "), inside whatever markup the
// field adds, so it shows as typed and cannot inject markup; fixed texts, choices, numbers and
// flags are written as they stand.
class RecordFields {
public:
    static std::string escaped(const QString& text);
    // "<tag>" + escaped text + "</tag>".
    static std::string element(const char* tag, const QString& text);
    static std::string paragraph(const QString& text);

    // A fresh random (version 4) UUID in its 36-character lower-case form.
    static std::string new_sub_content_id();

    // An empty object with room for keys entries. An ordered object copies every value it holds
    // whenever it grows (its entries cannot be moved), so one that takes large values is made at
    // its full size.
    static Json object_with_room(std::size_t keys);

    using TickedKey = std::pair<const char*, const QCheckBox*>;
    // A record of one boolean per key, in the order given: whether its box is ticked now.
    static Json ticked(std::initializer_list<TickedKey> boxes);
};
