/*
 * Parses a request body through BoundedJson and turns each kind of failure (malformed JSON, excess
 * nesting, too many values) into std::invalid_argument with a message for the client. It then
 * requires the top-level value to be an object.
 */
#include "JsonRequest.h"

#include "BoundedJson.h"

#include <stdexcept>

nlohmann::ordered_json JsonRequest::object(const std::string& body) {
    nlohmann::ordered_json parsed;
    try {
        // The parser refuses text that is not UTF-8 like any other malformed JSON.
        parsed = BoundedJson::parse(body);
    } catch (const nlohmann::ordered_json::exception&) {
        throw std::invalid_argument("The request body is not valid UTF-8 JSON");
    } catch (const BoundedJson::TooDeep&) {
        throw std::invalid_argument("The request body nests arrays and objects deeper than " +
                                    std::to_string(BoundedJson::largest_depth) + " levels");
    } catch (const BoundedJson::TooManyValues&) {
        throw std::invalid_argument("The request body holds more than " +
                                    std::to_string(BoundedJson::largest_values) + " JSON values");
    }
    // Bodies such as "[1]" or "5" parse as JSON but are refused here.
    if (!parsed.is_object())
        throw std::invalid_argument("The request body must be a JSON object");
    return parsed;
}
