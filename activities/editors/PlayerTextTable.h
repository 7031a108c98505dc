#pragma once

#include "JsonValue.h"

#include <QString>

// The H5P player's interface texts of one content type in the fifteen output languages, read
// from a data file whose top-level keys are the language names and whose entries keep their
// key order.
class PlayerTextTable {
public:
    PlayerTextTable() = default;
    // Throws std::runtime_error when the file cannot be read or is not a table.
    explicit PlayerTextTable(const QString& resource_file);

    // The language's entry, or the English entry when the table has no such language.
    const Json& entry_for(const QString& language) const;
    const Json& languages() const { return table_; }

private:
    Json table_ = Json::object();
};
