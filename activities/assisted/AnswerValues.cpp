#include "AnswerValues.h"

#include <QLocale>
#include <QStringList>

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

[[noreturn]] void refuse_answer_kind(const std::string& what, const char* expected,
                                     const Json& found) {
    throw std::invalid_argument(what + " must be " + expected + ", not " + found.type_name());
}

std::string answer_count(qsizetype count) {
    return QLocale(QLocale::English).toString(count).toStdString();
}

// The UTF-16 length of utf8, which the JSON parser has checked, counted without converting: a
// text far past its bound costs no copy of it.
qsizetype utf16_length(const std::string& utf8) {
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80; // each character's first byte
        units += (byte & 0xF8) == 0xF0; // a character beyond 16 bits takes two units
    }
    return units;
}

// The tally of the texts being read on this thread, if any.
thread_local AnswerValues::EmojiTally* current_emoji_tally = nullptr;

QString fitting_answer_text(const std::string& what, const Json& value, qsizetype longest) {
    if (!value.is_string())
        refuse_answer_kind(what, "text", value);
    const std::string& utf8 = value.get_ref<const std::string&>();
    if (const qsizetype length = utf16_length(utf8); length > longest)
        throw std::invalid_argument(what + " must be text of at most " + answer_count(longest) +
                                    " characters, not " + answer_count(length));
    if (current_emoji_tally)
        current_emoji_tally->add(utf8);
    return QString::fromStdString(utf8);
}

// The code points that may be drawn from a colour emoji font, as ICU's emoji data marks them: what
// is drawn as a picture by default, every pictograph, flags' letters and skin tones, the tags of a
// region's flag, a keycap and the selector that asks for an emoji's picture; and the code points
// of private use, which a font may draw as anything: the colour emoji font has pictures at some.
const icu::UnicodeSet& colour_emoji() {
    static const icu::UnicodeSet emoji = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet marked(icu::UnicodeString(u"[\\p{Emoji_Presentation}"
                                                  u"\\p{Extended_Pictographic}"
                                                  u"\\p{Regional_Indicator}\\p{Emoji_Modifier}"
                                                  u"\\p{Block=Tags}\\N{COMBINING ENCLOSING KEYCAP}"
                                                  u"\\N{VARIATION SELECTOR-16}\\p{Private_Use}]"),
                               status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Unicode emoji data: ") + u_errorName(status));
        // Frozen, it is read from any thread, and spans a text fastest.
        marked.freeze();
        return marked;
    }();
    return emoji;
}

// The emoji of utf8, which the JSON parser has checked, counted in place up to most: ICU passes
// over the runs of other characters, and each run of emoji is counted by its code points.
qsizetype emoji_count(const std::string& utf8, qsizetype most) {
    const icu::UnicodeSet& emoji = colour_emoji();
    const char* const text = utf8.data();
    const std::size_t size = utf8.size();
    // ICU spans at most 2 GiB at once; a reply's bound keeps a text far shorter.
    const auto left = [size](std::size_t at) {
        return int32_t(std::min<std::size_t>(size - at, INT32_MAX));
    };
    qsizetype count = 0;
    for (std::size_t at = 0; at < size && count < most;) {
        at += std::size_t(emoji.spanUTF8(text + at, left(at), USET_SPAN_NOT_CONTAINED));
        const std::size_t run_end =
            at + std::size_t(emoji.spanUTF8(text + at, left(at), USET_SPAN_CONTAINED));
        for (; at < run_end && count < most; ++count)
            U8_FWD_1(text, at, run_end);
    }
    return count;
}

std::string answer_key_name(const char* key) {
    return std::string("\"") + key + "\"";
}

std::string answer_item_name(std::size_t index, const char* key) {
    return "Item " + std::to_string(index + 1) + " of \"" + key + "\"";
}

const Json& empty_answer_list() {
    static const Json list = Json::array();
    return list;
}

bool blank_answer_value(const Json& value) {
    if (value.is_string())
        return value.get_ref<const std::string&>().empty();
    return value.is_null() || (value.is_array() && value.empty());
}

} // namespace

const Json& AnswerValues::object(const Json& answer) {
    if (!answer.is_object())
        refuse_answer_kind("The answer", "an object", answer);
    return answer;
}

QString AnswerValues::text(const Json& object, const char* key, const QString& fallback,
                           qsizetype longest) {
    return optional_text(object, key, longest).value_or(fallback);
}

std::optional<QString> AnswerValues::optional_text(const Json& object, const char* key,
                                                   qsizetype longest) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    return fitting_answer_text(answer_key_name(key), *found, longest);
}

bool AnswerValues::flag(const Json& object, const char* key, bool fallback) {
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!found->is_boolean())
        refuse_answer_kind(answer_key_name(key), "true or false", *found);
    return found->get<bool>();
}

const Json& AnswerValues::list(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        return empty_answer_list();
    if (!found->is_array())
        refuse_answer_kind(answer_key_name(key), "a list", *found);
    return *found;
}

const Json& AnswerValues::item(const Json& list, std::size_t index, const char* key) {
    const Json& element = list.at(index);
    if (!element.is_object())
        refuse_answer_kind(answer_item_name(index, key), "an object", element);
    return element;
}

QString AnswerValues::text_item(const Json& list, std::size_t index, const char* key,
                                qsizetype longest) {
    return fitting_answer_text(answer_item_name(index, key), list.at(index), longest);
}

int AnswerValues::used(const Json& list, qsizetype rows) {
    return int(std::min<qsizetype>(qsizetype(list.size()), rows));
}

// Tallies nest: an inner one counts alone while it lives.
AnswerValues::EmojiTally::EmojiTally()
    : outer_(std::exchange(current_emoji_tally, this)) {}

AnswerValues::EmojiTally::~EmojiTally() {
    current_emoji_tally = outer_;
}

void AnswerValues::EmojiTally::add(const std::string& utf8) {
    count_ += emoji_count(utf8, most_emoji + 1 - count_);
}

void AnswerValues::EmojiTally::check() const {
    if (count_ > most_emoji)
        throw std::invalid_argument("The answer must hold at most " + answer_count(most_emoji) +
                                    " emoji");
}

bool AnswerValues::fills_any(const Json& answer, const QStringList& keys) {
    if (!answer.is_object())
        return false;
    return std::any_of(keys.begin(), keys.end(), [&answer](const QString& key) {
        const auto found = answer.find(key.toStdString());
        return found != answer.end() && !blank_answer_value(*found);
    });
}

bool AnswerValues::is_error_marker(const Json& answer) {
    if (!answer.is_object())
        return false;
    const auto found = answer.find("task_description");
    return found != answer.end() && found->is_string() && found->get<std::string>() == "error";
}
