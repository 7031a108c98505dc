#include "BoundedJson.h"

#include <string>

using Json = nlohmann::ordered_json;

BoundedJson::TooDeep::TooDeep()
    : std::runtime_error("JSON nested deeper than " + std::to_string(largest_depth) + " levels") {}

Json BoundedJson::parse(std::string_view text) {
    // depth counts the arrays and objects already open around the one that starts, so the
    // refusal comes before anything at level largest_depth + 1 exists.
    const Json::parser_callback_t stop_when_deep = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= largest_depth)
            throw TooDeep();
        return true;
    };
    return Json::parse(text.data(), text.data() + text.size(), stop_when_deep);
}

Json BoundedJson::parse_or_discarded(std::string_view text) {
    try {
        return parse(text);
    } catch (const Json::exception&) {
    } catch (const TooDeep&) {
    }
    return Json(Json::value_t::discarded);
}
