#pragma once

#include "JsonValue.h"

#include <QString>

#include <memory>

// The H5P player's interface texts of one content type in the fifteen output languages, read
// from a data file whose top-level keys are the language names and whose entries keep their
// key order. Each file is parsed once per process: every table of one file shares the same
// read-only texts, so copying a table is cheap.
class PlayerTextTable {
public:
    PlayerTextTable();
    // Throws std::runtime_error when the file cannot be read or is not a table; a file that
    // failed is tried again by the next table made from it.
    explicit PlayerTextTable(const QString& resource_file);

    // The language's entry, or the English entry when the table has no such language.
    const Json& entry_for(const QString& language) const;
    const Json& languages() const { return *table_; }

private:
    std::shared_ptr<const Json> table_;
};
