#pragma once

#include "JsonValue.h"

// Truth of a reply value: false, null, zero, the empty text, the empty array and the empty
// object are false, every other value is true.
bool is_true(const Json& value);

// Truth of one member of a JSON object; an absent member is false.
bool member_is_true(const Json& object, const char* key);
