/*
 * Pulls the generated text out of an AI client's reply, whether that reply is plain text, a JSON
 * value or a QObject whose properties stand for its fields. For the QObject form three probes run
 * in turn, the chat-completion shape, the candidate shape and four named members, and the first
 * that finds something wins. Members are read with QObject::property, a sequence is indexed only
 * at element 0, and a truth test decides whether a member counts as present. Values that are not
 * strings become Json by a round trip through Qt's JSON writer and BoundedJson's parser.
 */
#include "ApiResponse.h"

#include "BoundedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>
#include <QVariant>

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

void print(const std::string& line) {
    std::cout << line << std::endl;
}

// The fallback when no shape matches: callers get this record rather than an exception.
Json unrecognised_reply_marker() {
    print("No valid response structure detected");
    return Json{{"process", "error"}};
}

// Only a QVariant holding a QObject pointer has members; anything else yields null, which member
// takes as absent.
const QObject* object_in(const QVariant& value) {
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return value.value<QObject*>();
    return nullptr;
}

// A member is a property of an object; values that are not objects have no members.
std::optional<QVariant> member(const QObject* object, const char* name) {
    if (!object)
        return std::nullopt;
    QVariant value = object->property(name);
    // An invalid QVariant from property means the object has no property of that name.
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<QVariant> member(const QVariant& value, const char* name) {
    return member(object_in(value), name);
}

// False for null, zero, an empty string, list or map; true for any other type, objects included. A
// choices member holding an empty QVariantList therefore makes chat_completion_content give up.
bool is_true(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantList:
        return !value.toList().isEmpty();
    case QMetaType::QStringList:
        return !value.toStringList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    default:
        return true;
    }
}

// Element 0 of a sequence that tested true, so it has one.
QVariant first_element(const QVariant& sequence, const char* name) {
    // Called only after is_true, so constFirst and front never meet an empty sequence; a string is
    // indexed too, its first character becoming a one-character string, while a non-empty
    // QVariantMap reaches the throw.
    switch (sequence.typeId()) {
    case QMetaType::QVariantList:
        return sequence.toList().constFirst();
    case QMetaType::QStringList:
        return sequence.toStringList().constFirst();
    case QMetaType::QString:
        return QString(sequence.toString().front());
    default:
        throw std::runtime_error(std::string("The reply member '") + name + "' of type '" +
                                 sequence.metaType().name() + "' cannot be indexed");
    }
}

Json json_of(const QVariant& value) {
    // Wrapped in an array because QJsonDocument holds only an object or an array; a scalar passes
    // the writer as element 0 and at(0) takes it back out, so 3 goes through "[3]" and returns as
    // 3.
    const QJsonArray holder{QJsonValue::fromVariant(value)};
    return BoundedJson::parse(QJsonDocument(holder).toJson(QJsonDocument::Compact).toStdString())
        .at(0);
}

// A string stays a QString; any other type, a number for instance, comes back as Json, not text.
ApiResponse unchanged(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return json_of(value);
}

// Unlike unchanged, this always gives text: whatever converts to QString is converted, so 5
// becomes "5", and the rest is dumped as JSON text.
QString text_of(const QVariant& value) {
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromStdString(json_of(value).dump());
}

std::optional<ApiResponse> chat_completion_content(const QObject& response) {
    const auto choices = member(&response, "choices");
    if (!choices || !is_true(*choices))
        return std::nullopt;
    // first_element throws for a choices member that tested true but cannot be indexed; its
    // element must hold a QObject to have a message.
    const auto message = member(first_element(*choices, "choices"), "message");
    if (!message)
        return std::nullopt;
    const auto content = member(*message, "content");
    if (!content)
        return std::nullopt;
    print("Response from DeepSeek/OpenAI-compatible API");
    return unchanged(*content);
}

std::optional<ApiResponse> candidate_text(const QObject& response) {
    const auto candidates = member(&response, "candidates");
    if (!candidates || !is_true(*candidates))
        return std::nullopt;
    const QVariant candidate = first_element(*candidates, "candidates");
    const auto content = member(candidate, "content");
    // A candidate without content or parts falls through to its own text member instead of
    // failing.
    const auto parts = content ? member(*content, "parts") : std::nullopt;
    if (parts && is_true(*parts)) {
        print("Response from Gemini 1.0");
        const auto text = member(first_element(*parts, "parts"), "text");
        // Once parts is non-empty, a first part without text is an error, not a reason to try the
        // other shapes.
        if (!text)
            throw std::runtime_error("The first part of the reply has no member 'text'");
        return unchanged(*text);
    }
    if (const auto text = member(candidate, "text")) {
        print("Response from Gemini");
        return unchanged(*text);
    }
    return std::nullopt;
}

std::optional<ApiResponse> named_member_text(const QObject& response) {
    // The order decides: a reply holding both text and output answers with text, and a member
    // present but false, such as an empty string, is skipped.
    for (const char* name : {"text", "content", "message", "output"}) {
        const auto value = member(&response, name);
        if (value && is_true(*value)) {
            print(std::string("Response found in attribute: ") + name);
            return text_of(*value);
        }
    }
    return std::nullopt;
}

} // namespace

ApiResponse get_api_response(const QString& response) {
    return response;
}

ApiResponse get_api_response(const Json& response) {
    // Only a JSON string counts; an object's keys are never searched, so {"text": "hi"} yields the
    // error record.
    if (response.is_string())
        return QString::fromStdString(response.get<std::string>());
    return unrecognised_reply_marker();
}

ApiResponse get_api_response(const QObject& response) {
    // A probe that throws ends the search; the later probes are not tried.
    for (auto probe : {chat_completion_content, candidate_text, named_member_text})
        if (auto found = probe(response))
            return *found;
    return unrecognised_reply_marker();
}
