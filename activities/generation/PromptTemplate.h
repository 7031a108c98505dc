#pragma once

#include <QString>

#include <map>

// One prompt text with named places written ⟦name⟧, read from the embedded data files.
class PromptTemplate {
public:
    // name is the data file's stem: ":/generation/data/prompt_<name>.txt".
    // Throws std::runtime_error when there is no such template.
    explicit PromptTemplate(const QString& name);

    // The text with every place replaced by its value, in one pass from the start: inserted
    // values are never searched again. Throws std::invalid_argument for a place without value.
    QString fill(const std::map<QString, QString>& values) const;

private:
    QString text_;
};
