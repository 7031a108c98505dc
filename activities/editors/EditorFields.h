#pragma once

#include <QSpinBox>
#include <QString>
#include <QUuid>

#include <string>

// Small pieces the choice and mark-the-words editors build the same way.
namespace editor_fields {

inline QSpinBox* spin_box(int minimum, int maximum, int value, const QString& suffix = {}) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// Teacher or AI text inside one HTML element, escaped so it shows as typed.
inline std::string html_element(const char* tag, const QString& text) {
    return std::string("<") + tag + ">" + text.toHtmlEscaped().toStdString() + "</" + tag + ">";
}

// A fresh random (version 4) UUID in its 36-character lower-case form.
inline std::string new_sub_content_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace editor_fields
