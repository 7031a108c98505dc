#pragma once

#include "JsonValue.h"

#include <QString>

#include <optional>

// Reads a proxy reply or failure record for display. Every operation throws JsonKindError when
// response_data is not a JSON object.
class GeminiResponseParser {
public:
    // The generated text when "success" is true ("No response received" when the member is
    // absent), otherwise nothing. Throws JsonKindError when "response" is neither text nor null.
    static std::optional<QString> extract_response_text(const Json& response_data);

    // The failure text when "success" is false ("Unknown error occurred" when the member is
    // absent), otherwise nothing. Throws JsonKindError when "error" is neither text nor null.
    static std::optional<QString> extract_error(const Json& response_data);

    // A short message for display: the success line, the date line when there is a timestamp,
    // and the response; or the error line.
    static QString format_response(const Json& response_data);
};
