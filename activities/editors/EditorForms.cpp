/*
 * Makes the editors' standard widgets and group boxes. The plain factories set a range, value,
 * label or text, and the group builders lay widgets out in a form that wraps or in lines that
 * wrap. line_edits_group and check_boxes_group create their widgets, store each in the pointer its
 * entry names, and pass them on to form_group and lines_group.
 */
#include "EditorForms.h"

#include "StartShowingEdit.h"
#include "WrappingLine.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

QSpinBox* EditorForms::spin_box(int minimum, int maximum, int value, const QString& suffix) {
    auto* spin_box = new QSpinBox;
    spin_box->setRange(minimum, maximum);
    spin_box->setValue(value);
    spin_box->setSuffix(suffix);
    return spin_box;
}

QSpinBox* EditorForms::count_spin_box(int minimum, int maximum, int value, QObject* context,
                                      const std::function<void()>& rebuild) {
    QSpinBox* count = spin_box(minimum, maximum, value);
    // rebuild is copied into the lambda, so the caller's function may go out of scope; with
    // context as receiver, the connection ends when context is destroyed. The new value is not
    // passed on, since rebuild takes no argument.
    QObject::connect(count, &QSpinBox::valueChanged, context, [rebuild] { rebuild(); });
    return count;
}

QCheckBox* EditorForms::check_box(const QString& label, bool ticked) {
    auto* box = new QCheckBox(label);
    box->setChecked(ticked);
    return box;
}

QTextEdit* EditorForms::text_edit(const QString& plain_text, int maximum_height) {
    auto* edit = new QTextEdit;
    edit->setMaximumHeight(maximum_height);
    edit->setPlainText(plain_text);
    return edit;
}

QFormLayout* EditorForms::form(QWidget* parent) {
    auto* layout = new QFormLayout(parent);
    // With WrapLongRows, a field that does not fit beside its label goes on the line below it.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return layout;
}

QGroupBox* EditorForms::form_group(const QString& title,
                                   const QList<QPair<QString, QWidget*>>& rows) {
    auto* group = new QGroupBox(title);
    QFormLayout* layout = form(group);
    for (const auto& [label, widget] : rows)
        layout->addRow(label, widget);
    return group;
}

// Wraps where the group is too narrow for the whole line.
static WrappingLine* line_of(const QList<QWidget*>& widgets) {
    // Each widget is added in order, and the line breaks onto further rows only when the group is
    // too narrow.
    auto* line = new WrappingLine;
    for (QWidget* widget : widgets)
        line->addWidget(widget);
    return line;
}

QGroupBox* EditorForms::lines_group(const QString& title, const QList<QList<QWidget*>>& lines) {
    auto* group = new QGroupBox(title);
    // A single line becomes the group's layout directly, with no column around it.
    if (lines.size() == 1) {
        group->setLayout(line_of(lines.first()));
        return group;
    }
    auto* column = new QVBoxLayout;
    for (const auto& widgets : lines)
        column->addLayout(line_of(widgets));
    group->setLayout(column);
    return group;
}

QGroupBox* EditorForms::line_edits_group(const QString& title,
                                         std::initializer_list<LineEdit> edits) {
    QList<QPair<QString, QWidget*>> rows;
    for (const LineEdit& line : edits) {
        *line.edit = new StartShowingEdit(QString::fromUtf8(line.text));
        rows.append({QString::fromUtf8(line.label), *line.edit});
    }
    return form_group(title, rows);
}

QGroupBox* EditorForms::check_boxes_group(const QString& title,
                                          std::initializer_list<CheckBoxLine> lines) {
    QList<QList<QWidget*>> widget_lines;
    for (const CheckBoxLine& line : lines) {
        QList<QWidget*> widgets;
        for (const CheckBox& entry : line) {
            *entry.box = check_box(QString::fromUtf8(entry.label), entry.ticked);
            widgets.append(*entry.box);
        }
        widget_lines.append(widgets);
    }
    return lines_group(title, widget_lines);
}
