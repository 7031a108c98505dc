#include "H5PExporter.h"

#include "ResourcePath.h"
#include "ZipArchive.h"

#include <QFileInfo>
#include <QSaveFile>

#include <exception>
#include <iostream>
#include <stdexcept>

namespace {

const QString content_entry = QStringLiteral("content/content.json");
const QString content_folder = QStringLiteral("content/");

void print_line(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

bool export_from(const char* template_name, const char* failure_prefix, const Json& data,
                 const QString& output_path) {
    try {
        return H5PExporter::_export_h5p(data, resource_path(QString::fromUtf8(template_name)),
                                        output_path);
    } catch (const std::exception& failure) {
        print_line(QString::fromUtf8(failure_prefix) + QString::fromUtf8(failure.what()));
        return false;
    }
}

// The template's files in order, the record taking the place of its content.json.
std::vector<ZipArchive::Entry> package_entries(std::vector<ZipArchive::Entry> template_entries,
                                               const QByteArray& content) {
    std::vector<ZipArchive::Entry> entries;
    bool has_content_folder = false;
    bool content_written = false;
    for (ZipArchive::Entry& entry : template_entries) {
        has_content_folder = has_content_folder || entry.name.startsWith(content_folder);
        if (entry.name.endsWith(u'/'))
            continue;
        if (entry.name == content_entry) {
            entry.data = content;
            content_written = true;
        }
        entries.push_back(std::move(entry));
    }
    if (!has_content_folder)
        throw std::runtime_error("The template has no content folder");
    if (!content_written)
        entries.push_back({content_entry, content});
    return entries;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

} // namespace

QByteArray H5PExporter::content_json(const Json& data) {
    return QByteArray::fromStdString(data.dump(2, ' ', false, Json::error_handler_t::strict));
}

bool H5PExporter::_export_h5p(const Json& data, const QString& template_path,
                              const QString& output_path) {
    if (!QFileInfo::exists(template_path)) {
        print_line(QStringLiteral("Template not found: ") + template_path);
        return false;
    }
    const QByteArray content = content_json(data);
    const auto entries = package_entries(ZipArchive::read(template_path, content_entry), content);
    write_file(output_path, ZipArchive::write(entries, QDateTime::currentDateTime()));
    return true;
}

bool H5PExporter::export_crossword(const Json& data, const QString& output_path) {
    return export_from("resources/x9fA2_q0L7ZbN3", "Error exporting crossword: ", data,
                       output_path);
}

bool H5PExporter::export_dialog_cards(const Json& data, const QString& output_path) {
    return export_from("resources/0pLr7X_8kVt3Q2d", "Error exporting dialog cards: ", data,
                       output_path);
}

bool H5PExporter::export_true_false(const Json& data, const QString& output_path) {
    return export_from("resources/zY1nR3X9mK_w48o", "Error exporting true/false quiz: ", data,
                       output_path);
}

bool H5PExporter::export_drag_words(const Json& data, const QString& output_path) {
    return export_from("resources/t7QxF2c9Vb0_G5a1", "Error exporting drag the words: ", data,
                       output_path);
}

bool H5PExporter::export_fill_blanks(const Json& data, const QString& output_path) {
    return export_from("resources/R9lM0q8_Tn7Z2vH4", "Error exporting fill in the blanks: ", data,
                       output_path);
}

bool H5PExporter::export_find_words(const Json& data, const QString& output_path) {
    return export_from("resources/dX5f9W0vQ3R_t2Y6", "Error exporting find the words: ", data,
                       output_path);
}

bool H5PExporter::export_single_choice_set(const Json& data, const QString& output_path) {
    return export_from("resources/U3z9Qx7R2aN_m1K4",
                       "Error exporting single choice set quiz: ", data, output_path);
}

bool H5PExporter::export_multiple_choice(const Json& data, const QString& output_path) {
    return export_from("resources/wT0Lr8Q9zF4mX2V7", "Error exporting multiple choice quiz: ", data,
                       output_path);
}

bool H5PExporter::export_mark_words(const Json& data, const QString& output_path) {
    return export_from("resources/J2v9K1c7X_q0W8Z4",
                       "Error exporting mark the words activity: ", data, output_path);
}
