#include "PlayerTextTable.h"

#include <QFile>

#include <stdexcept>

PlayerTextTable::PlayerTextTable(const QString& resource_file) {
    QFile file(resource_file);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("player texts missing: " + resource_file.toStdString());
    table_ = Json::parse(file.readAll().toStdString());
    if (!table_.is_object() || !table_.contains("English"))
        throw std::runtime_error("player texts without English: " + resource_file.toStdString());
}

const Json& PlayerTextTable::entry_for(const QString& language) const {
    const auto found = table_.find(language.toStdString());
    return found != table_.end() ? *found : table_.at("English");
}
