#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QObject;
class QSpinBox;
class QTextEdit;
class QWidget;

// Builds the widgets and groups the editors' tabs are made of, so that editors differ only in
// the labels, ranges and defaults they pass.
class EditorForms {
public:
    static QSpinBox* spin_box(int minimum, int maximum, int value, const QString& suffix = {});
    // Range first, then the value, and only then the rebuild on change, so setting the default
    // builds nothing. rebuild runs with context's lifetime.
    static QSpinBox* count_spin_box(int minimum, int maximum, int value, QObject* context,
                                    const std::function<void()>& rebuild);
    static QCheckBox* check_box(const QString& label, bool ticked);
    static QTextEdit* text_edit(const QString& plain_text, int maximum_height);

    // A group box with a form layout of labelled widgets, in the order given.
    static QGroupBox* form_group(const QString& title, const QList<QPair<QString, QWidget*>>& rows);
    // A group box with one horizontal line of widgets per entry; a single line is the group's
    // own layout, several lines stack in a vertical layout.
    static QGroupBox* lines_group(const QString& title, const QList<QList<QWidget*>>& lines);
};
