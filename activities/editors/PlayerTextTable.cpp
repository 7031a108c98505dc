/*
 * Reads the player text files and shares each parsed table across the process. A table object
 * holds only a path until texts are asked for. Then a mutex-guarded cache returns the file's
 * table, parsing it on first use. entry_for picks a language and falls back to English.
 */
#include "PlayerTextTable.h"

#include <QFile>
#include <QHash>

#include <mutex>
#include <stdexcept>

namespace {

std::shared_ptr<const Json> parse_player_text_file(const QString& resource_file) {
    QFile file(resource_file);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("player texts missing: " + resource_file.toStdString());
    // Json::parse throws its own error when the file is not JSON.
    auto table = std::make_shared<Json>(Json::parse(file.readAll().toStdString()));
    // English is required because entry_for falls back to it.
    if (!table->is_object() || !table->contains("English"))
        throw std::runtime_error("player texts without English: " + resource_file.toStdString());
    return table;
}

// The data files never change while the program runs, so a parsed table is kept for good.
std::shared_ptr<const Json> shared_player_texts(const QString& resource_file) {
    static std::mutex guard;
    static QHash<QString, std::shared_ptr<const Json>> parsed;
    // Lookup, parse and insert all run under the one lock, so two threads never parse the same
    // file twice.
    const std::lock_guard lock(guard);
    const auto found = parsed.constFind(resource_file);
    if (found != parsed.constEnd())
        return *found;
    // A throw leaves the cache untouched, so the next call tries the file again.
    auto table = parse_player_text_file(resource_file); // a failure keeps nothing
    parsed.insert(resource_file, table);
    return table;
}

} // namespace

PlayerTextTable::PlayerTextTable(const QString& resource_file)
    : resource_file_(resource_file) {
    // Checked here so a missing file fails when the editor is built, not at its first record.
    if (!QFile::exists(resource_file))
        throw std::runtime_error("player texts missing: " + resource_file.toStdString());
}

const Json& PlayerTextTable::languages() const {
    static const Json no_texts = Json::object();
    // A default-made table has no file and yields an empty object.
    if (resource_file_.isEmpty())
        return no_texts;
    // The shared table is fetched once per object and kept in the mutable member.
    if (!table_)
        table_ = shared_player_texts(resource_file_);
    return *table_;
}

const Json& PlayerTextTable::entry_for(const QString& language) const {
    const Json& table = languages();
    const auto found = table.find(language.toStdString());
    // A language missing from the file gets the English entry.
    return found != table.end() ? *found : table.at("English");
}
