#pragma once

#include "JsonValue.h"

#include <QString>

#include <memory>

// The H5P player's interface texts of one content type in the fifteen output languages, read
// from a data file whose top-level keys are the language names and whose entries keep their
// key order. A file is parsed when its texts are first asked for, once per process: every table
// of one file shares the same read-only texts, so making or copying a table is cheap and the
// editors' start-up parses nothing. One table object is used by one thread at a time.
class PlayerTextTable {
public:
    PlayerTextTable() = default;
    // Throws std::runtime_error when the file does not exist.
    explicit PlayerTextTable(const QString& resource_file);

    // The language's entry, or the English entry when the table has no such language. Throws
    // std::runtime_error when the file is not a table with English, nlohmann's error when it is
    // not JSON.
    const Json& entry_for(const QString& language) const;
    const Json& languages() const;

private:
    QString resource_file_;
    mutable std::shared_ptr<const Json> table_;
};
