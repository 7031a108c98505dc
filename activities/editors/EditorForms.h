#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QObject;
class QSpinBox;
class QTextEdit;
class QWidget;

// Builds the widgets and groups the editors' tabs are made of, so that editors differ only in
// the labels, ranges and defaults they pass.
class EditorForms {
public:
    // A line edit to make: where to keep it, its label and its first text.
    struct LineEdit {
        QLineEdit** edit;
        const char* label;
        const char* text;
    };
    // A check box to make: where to keep it, its label and whether it starts ticked.
    struct CheckBox {
        QCheckBox** box;
        const char* label;
        bool ticked;
    };
    using CheckBoxLine = std::initializer_list<CheckBox>;

    static QSpinBox* spin_box(int minimum, int maximum, int value, const QString& suffix = {});
    // Range first, then the value, and only then the rebuild on change, so setting the default
    // builds nothing. rebuild runs with context's lifetime.
    static QSpinBox* count_spin_box(int minimum, int maximum, int value, QObject* context,
                                    const std::function<void()>& rebuild);
    static QCheckBox* check_box(const QString& label, bool ticked);
    static QTextEdit* text_edit(const QString& plain_text, int maximum_height);

    // A form layout that puts a field below its label where the two do not fit side by side:
    // a narrow editor keeps each field's room rather than its label's place.
    static QFormLayout* form(QWidget* parent = nullptr);
    // A group box with a form layout of labelled widgets, in the order given; where a label and
    // its widget do not fit side by side, the widget goes below its label.
    static QGroupBox* form_group(const QString& title, const QList<QPair<QString, QWidget*>>& rows);
    // A group box with one horizontal line of widgets per entry, each wrapping where the group
    // is too narrow for it; a single line is the group's own layout, several lines stack in a
    // vertical layout.
    static QGroupBox* lines_group(const QString& title, const QList<QList<QWidget*>>& lines);

    // A form_group of labelled line edits, each made and kept as its entry says.
    static QGroupBox* line_edits_group(const QString& title, std::initializer_list<LineEdit> edits);
    // A lines_group of check boxes, each made and kept as its entry says.
    static QGroupBox* check_boxes_group(const QString& title,
                                        std::initializer_list<CheckBoxLine> lines);
};
