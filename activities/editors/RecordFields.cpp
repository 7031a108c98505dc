/*
 * Turns widget contents into record field values: it HTML-escapes typed text, wraps it in a tag,
 * makes fresh sub-content ids, presizes objects and collects box states.
 */
#include "RecordFields.h"

#include <QCheckBox>
#include <QUuid>

std::string RecordFields::escaped(const QString& text) {
    return text.toHtmlEscaped().toStdString();
}

std::string RecordFields::element(const char* tag, const QString& text) {
    return std::string("<") + tag + ">" + escaped(text) + "</" + tag + ">";
}

std::string RecordFields::paragraph(const QString& text) {
    return element("p", text);
}

std::string RecordFields::new_sub_content_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

Json RecordFields::object_with_room(std::size_t keys) {
    Json record = Json::object();
    // get_ref throws unless the value is an object, which the line above guarantees.
    record.get_ref<Json::object_t&>().reserve(keys);
    return record;
}

Json RecordFields::ticked(std::initializer_list<TickedKey> boxes) {
    Json record = Json::object();
    for (const auto& [key, box] : boxes)
        record[key] = box->isChecked();
    return record;
}
