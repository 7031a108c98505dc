/*
 * Maps any reply value to true or false by its kind. member_is_true is a lookup followed by
 * is_true on the member found.
 */
#include "JsonTruth.h"

bool is_true(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Compares against zero for every numeric kind, so 0, 0u and 0.0 are all false, and so is
        // -0.0.
        return value != 0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    case Json::value_t::binary:
        return !value.get_binary().empty();
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    }
    // Reached only for a type value outside the enumerators listed above.
    return false;
}

bool member_is_true(const Json& object, const char* key) {
    // On a value that is not an object, nlohmann's find yields end(), so the result is false.
    const auto member = object.find(key);
    return member != object.end() && is_true(*member);
}
