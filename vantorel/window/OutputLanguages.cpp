/*
 * Translates between the names the language box shows and the English names stored and used in
 * prompts. All three functions walk the same fixed table in order, so the table's order is the
 * box's order.
 */
#include "OutputLanguages.h"

#include <array>

namespace {

struct OutputLanguageEntry {
    const char* display_name;
    const char* language;
};

// Each display name must be unique: language_of returns the first match. Entry order fixes
// position_of's indices, e.g. "French" is 2.
constexpr std::array<OutputLanguageEntry, 15> output_language_entries{{
    {"English", "English"},
    {"العربية (Arabic)", "Arabic"},
    {"Français (French)", "French"},
    {"Español (Spanish)", "Spanish"},
    {"Deutsch (German)", "German"},
    {"Italiano (Italian)", "Italian"},
    {"Português (Portuguese)", "Portuguese"},
    {"Русский (Russian)", "Russian"},
    {"中文 (Chinese)", "Chinese"},
    {"日本語 (Japanese)", "Japanese"},
    {"한국어 (Korean)", "Korean"},
    {"हिन्दी (Hindi)", "Hindi"},
    {"Türkçe (Turkish)", "Turkish"},
    {"Nederlands (Dutch)", "Dutch"},
    {"Polski (Polish)", "Polish"},
}};

} // namespace

QStringList OutputLanguages::display_names() {
    QStringList names;
    for (const OutputLanguageEntry& entry : output_language_entries)
        names.append(QString::fromUtf8(entry.display_name));
    return names;
}

QString OutputLanguages::language_of(const QString& display_name) {
    for (const OutputLanguageEntry& entry : output_language_entries)
        if (display_name == QString::fromUtf8(entry.display_name))
            return QString::fromUtf8(entry.language);
    // Any unlisted display name, including an empty one, falls back to English rather than
    // failing.
    return QStringLiteral("English");
}

int OutputLanguages::position_of(const QString& language) {
    for (std::size_t i = 0; i < output_language_entries.size(); ++i)
        if (language == QLatin1String(output_language_entries[i].language))
            return static_cast<int>(i);
    // Matching is exact and case-sensitive, so "english" is not found here.
    return -1;
}
