#include "EditorForms.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

QTextEdit* EditorForms::text_edit(const QString& plain_text, int maximum_height) {
    auto* edit = new QTextEdit;
    edit->setMaximumHeight(maximum_height);
    edit->setPlainText(plain_text);
    return edit;
}

QSpinBox* EditorForms::spin_box(int minimum, int maximum, int value) {
    auto* spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

QCheckBox* EditorForms::check_box(const QString& label, bool ticked) {
    auto* box = new QCheckBox(label);
    box->setChecked(ticked);
    return box;
}

QGroupBox* EditorForms::line_group(const QString& title, std::initializer_list<LineField> fields) {
    auto* group = new QGroupBox(title);
    auto* layout = new QFormLayout;
    for (const LineField& line : fields)
        *line.field = new QLineEdit(QString::fromUtf8(line.text));
    for (const LineField& line : fields)
        layout->addRow(QString::fromUtf8(line.label), *line.field);
    group->setLayout(layout);
    return group;
}

QGroupBox* EditorForms::flag_group(const QString& title, std::initializer_list<Flag> flags) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout;
    for (const Flag& flag : flags) {
        *flag.box = check_box(QString::fromUtf8(flag.label), flag.ticked);
        layout->addWidget(*flag.box);
    }
    group->setLayout(layout);
    return group;
}

QGroupBox* EditorForms::flag_rows_group(const QString& title, std::initializer_list<FlagRow> rows) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout;
    for (const FlagRow& row : rows) {
        auto* row_layout = new QHBoxLayout;
        for (const Flag& flag : row) {
            *flag.box = check_box(QString::fromUtf8(flag.label), flag.ticked);
            row_layout->addWidget(*flag.box);
        }
        layout->addLayout(row_layout);
    }
    group->setLayout(layout);
    return group;
}

Json EditorForms::ticked(std::initializer_list<TickedKey> boxes) {
    Json record = Json::object();
    for (const auto& [key, box] : boxes)
        record[key] = box->isChecked();
    return record;
}
