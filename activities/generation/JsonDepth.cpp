#include "JsonDepth.h"

#include <stdexcept>

namespace {

[[noreturn]] void refuse_deep_json() {
    throw std::runtime_error("JSON nested deeper than " + std::to_string(JsonDepth::largest) +
                             " levels");
}

bool nests_deeper_than_largest(const Json& value, int level) {
    if (!value.is_structured())
        return false;
    if (level > JsonDepth::largest)
        return true;
    for (const Json& child : value)
        if (nests_deeper_than_largest(child, level + 1))
            return true;
    return false;
}

} // namespace

Json JsonDepth::parse(const std::string& text) {
    // depth counts the arrays and objects already open around the one that starts.
    const Json::parser_callback_t stop_when_deep = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= largest)
            refuse_deep_json();
        return true;
    };
    return Json::parse(text, stop_when_deep);
}

void JsonDepth::check(const Json& value) {
    if (nests_deeper_than_largest(value, 1))
        refuse_deep_json();
}
