/*
 * Builds count spin boxes that rebuild on change, check boxes, and group boxes that hold either a
 * plain form layout or horizontal lines of widgets. None of these layouts wrap.
 */
#include "EditorParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

QSpinBox* EditorParts::count_spin_box(int minimum, int maximum, int value, QObject* context,
                                      const std::function<void()>& rebuild) {
    auto* spin_box = new QSpinBox;
    spin_box->setRange(minimum, maximum);
    spin_box->setValue(value);
    // Connected after setValue, so the default triggers no rebuild; the copied rebuild lives with
    // the connection, which ends with context.
    QObject::connect(spin_box, &QSpinBox::valueChanged, context, [rebuild] { rebuild(); });
    return spin_box;
}

QCheckBox* EditorParts::check_box(const QString& text, bool checked) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

QGroupBox* EditorParts::form_group(const QString& title,
                                   const QList<QPair<QString, QWidget*>>& rows) {
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout;
    for (const auto& [label, widget] : rows)
        form->addRow(label, widget);
    group->setLayout(form);
    return group;
}

// These lines never wrap, so a narrow group squeezes its widgets.
static QHBoxLayout* line_of(const QList<QWidget*>& widgets) {
    auto* line = new QHBoxLayout;
    for (QWidget* widget : widgets)
        line->addWidget(widget);
    return line;
}

QGroupBox* EditorParts::lines_group(const QString& title, const QList<QList<QWidget*>>& lines) {
    auto* group = new QGroupBox(title);
    // One line is the group's own layout; more lines stack in a column.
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
