#include "JsonRequest.h"

#include <stdexcept>

nlohmann::ordered_json JsonRequest::object(const std::string& body) {
    // The parser refuses text that is not UTF-8 like any other malformed JSON.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        throw std::invalid_argument("The request body is not valid UTF-8 JSON");
    if (!parsed.is_object())
        throw std::invalid_argument("The request body must be a JSON object");
    return parsed;
}
