// An AI proxy's answer body, as a success and as a failure, through talvern's decoding and what
// its callers make of a reply: the parser's texts. Nothing may fail but with talvern's own kind
// error; a reply is an object or null within the bounds of every parse.

#include "BoundedJson.h"
#include "GeminiResponseParser.h"
#include "JsonKindError.h"
#include "ProxyExchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check_reply(const Json& reply) {
    if (!reply.is_object() && !reply.is_null())
        std::abort();
    // Within the bounds: written out, it reads back.
    BoundedJson::parse(reply.dump());
    if (reply.is_null())
        return;
    try {
        GeminiResponseParser::format_response(reply);
        GeminiResponseParser::extract_response_text(reply);
        GeminiResponseParser::extract_error(reply);
    } catch (const JsonKindError&) {
        // A member of another kind than text is refused, not shown.
    }
}

void check_answer(int status, const QByteArray& body) {
    try {
        const ProxyExchange::Outcome outcome = ProxyExchange::outcome_of_answer(status, body);
        if (outcome.kind == ProxyExchange::Outcome::Kind::Replied)
            check_reply(outcome.reply);
        else if (outcome.failure.isEmpty())
            std::abort();
    } catch (const JsonKindError&) {
        // JSON of another kind than an object: the exchange reports it as an unexpected error.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    // The one status that is decoded, and one whose body is only quoted.
    for (const int status : {200, 502})
        check_answer(status, body);
    return 0;
}
