#pragma once

#include "JsonValue.h"

#include <QString>

#include <variant>

class QObject;

// What get_api_response makes of a reply: the generated text, or a JSON value. The JSON value is
// the record {"process": "error"} for a reply that cannot be read, or a member of a structured
// reply that is not text, passed on as it was found.
using ApiResponse = std::variant<QString, Json>;

// The generated text of an AI client's reply. Diagnostic lines go to standard output.
//
// A text is passed on unchanged.
ApiResponse get_api_response(const QString& response);

// A JSON value as the proxy client returns it: a JSON string is the generated text; anything else
// (a failure record, null for no value) cannot be read. Its keys are never taken as members.
ApiResponse get_api_response(const Json& response);

// A structured reply: an object whose properties are its members, sequences as QVariantList and
// nested objects as QObject pointers. The chat-completion shape, the candidate shape and then the
// members text, content, message and output are probed in this order. Throws std::runtime_error
// when a member that a probe needs cannot be indexed or lacks the member that must follow.
ApiResponse get_api_response(const QObject& response);
