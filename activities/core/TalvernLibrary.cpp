/*
 * Sends one prompt to the AI proxy client by loading libtalvern.so from the activities library's
 * folder and calling its request entry point, or a test entry when one is set. The reply arrives
 * in a Json out-parameter; an error text comes back as a buffer the library allocated, which goes
 * back through the library's own free function. A missing file, a failed load, a missing symbol or
 * a failed call each becomes std::runtime_error.
 */
#include "TalvernLibrary.h"

#include "LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <stdexcept>

namespace {

// Zero-initialised: nothing is built when the library loads.
QuickGeminiRequestEntry test_entry = nullptr;
// Set together with test_entry; release calls it whenever the entry hands back an error text, so
// it must not be null then.
TalvernFreeTextEntry test_free_text = nullptr;

Json call_entry(QuickGeminiRequestEntry entry, TalvernFreeTextEntry free_text,
                const QString& message) {
    Json reply;
    char* error = nullptr;
    // With its length, so that a NUL inside the lesson does not end the prompt there.
    const QByteArray text = message.toUtf8();
    const bool replied = entry(text.constData(), size_t(text.size()), nullptr, &reply, &error);
    auto release = [free_text](char* text) {
        if (text)
            free_text(text);
    };
    // The error buffer is owned from here, so it is released on every path; the runtime_error
    // below copies the text before unwinding frees it.
    std::unique_ptr<char, decltype(release)> error_text(error, release);
    if (!replied)
        throw std::runtime_error(error ? error : "quick_gemini_request failed");
    return reply;
}

} // namespace

QString TalvernLibrary::library_path() {
    return QDir(LibraryLocation::folder()).filePath(QStringLiteral("libtalvern.so"));
}

Json TalvernLibrary::quick_gemini_request(const QString& message) {
    if (test_entry)
        return call_entry(test_entry, test_free_text, message);

    const QString path = library_path();
    // Tested first so that a missing file gets its own message with the path, apart from a load
    // failure.
    if (!QFileInfo::exists(path))
        throw std::runtime_error("The AI proxy client library is missing: " + path.toStdString());
    QLibrary talvern(path);
    if (!talvern.load())
        throw std::runtime_error("The AI proxy client library cannot be loaded: " +
                                 talvern.errorString().toStdString());
    auto entry =
        reinterpret_cast<QuickGeminiRequestEntry>(talvern.resolve(quick_gemini_request_symbol));
    auto free_text =
        reinterpret_cast<TalvernFreeTextEntry>(talvern.resolve(talvern_free_text_symbol));
    // Both symbols are needed: without the free function an error text could not be handed back to
    // the library that allocated it.
    if (!entry || !free_text)
        throw std::runtime_error(
            "The AI proxy client library has no quick_gemini_request entry point");
    // The library stays loaded: the launcher holds it for the whole run anyway.
    return call_entry(entry, free_text, message);
}

void TalvernLibrary::use_entry_for_tests(QuickGeminiRequestEntry entry,
                                         TalvernFreeTextEntry free_text) {
    test_entry = entry;
    test_free_text = free_text;
}
