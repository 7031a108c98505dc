#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Request bodies that must be one JSON object.
class JsonRequest {
public:
    JsonRequest() = delete;

    // Throws std::invalid_argument, with a text for the client, when the body is not valid UTF-8
    // JSON, nests deeper than BoundedJson::largest_depth, holds more than
    // BoundedJson::largest_values values or is not an object.
    static nlohmann::ordered_json object(const std::string& body);
};
