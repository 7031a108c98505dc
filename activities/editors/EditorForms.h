#pragma once

#include "JsonValue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTextEdit>

#include <initializer_list>
#include <utility>

// Builds the settings groups of the editors from small tables of fields, so that editors that
// differ only in labels, defaults and keys share one piece of code.
class EditorForms {
public:
    struct LineField {
        QLineEdit** field;
        const char* label;
        const char* text;
    };
    struct Flag {
        QCheckBox** box;
        const char* label;
        bool ticked;
    };
    using FlagRow = std::initializer_list<Flag>;
    using TickedKey = std::pair<const char*, const QCheckBox*>;

    static QTextEdit* text_edit(const QString& plain_text, int maximum_height);
    static QSpinBox* spin_box(int minimum, int maximum, int value);
    static QCheckBox* check_box(const QString& label, bool ticked);

    // A group whose form layout holds one labelled line edit per field, in table order.
    static QGroupBox* line_group(const QString& title, std::initializer_list<LineField> fields);
    // A group whose vertical layout holds the boxes one below the other.
    static QGroupBox* flag_group(const QString& title, std::initializer_list<Flag> flags);
    // A group whose vertical layout holds one horizontal row of boxes per table row.
    static QGroupBox* flag_rows_group(const QString& title, std::initializer_list<FlagRow> rows);

    // A record of one boolean per key: whether its box is ticked now.
    static Json ticked(std::initializer_list<TickedKey> boxes);
};
