// Model text down the answer road as a generation takes it: the fences cleaned off, the JSON
// parsed within the depth bound, and the reply turned into the operation's result. Nothing may
// fail, and the result is an object (parsed or the empty form) or null, shallow enough to write.

#include "AnswerCleaner.h"
#include "BoundedJson.h"
#include "JsonDepth.h"
#include "QuestionGenerator.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

const Json answer_road_empty_form = {{"task_description", ""}, {"words", Json::array()}};

void check_generation_result(const Json& reply) {
    const Json result = QuestionGenerator::result_of_reply(reply, answer_road_empty_form);
    if (!result.is_object() && !result.is_null())
        std::abort();
    JsonDepth::check(result);
    result.dump();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refused answer prints its decode failure; thousands a second would only slow the run.
    std::cout.setstate(std::ios::failbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (AnswerCleaner::strip_fences(answer).size() > answer.size())
        std::abort();
    check_generation_result(Json(answer.toStdString()));
    // The same bytes as talvern's whole reply value, decoded as talvern decodes it: a failure
    // record, null, a number...
    const Json reply = BoundedJson::parse_or_discarded(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply.is_discarded())
        check_generation_result(reply);
    return 0;
}
