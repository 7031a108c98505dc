/*
 * Builds .h5p packages from a record and a template package. Each export_ function names its
 * template by key and hands over to export_from, which runs an optional player check, finds the
 * template under resources/ and calls _export_h5p. That builds the bytes in memory (content_json,
 * then the template's entries with the record swapped in, zipped with the current time) and writes
 * them through a PackageTarget. Every exception is caught in export_from, printed with the
 * activity's prefix and passed to failure.
 */
#include "H5PExporter.h"

#include "CrosswordWords.h"
#include "JsonDepth.h"
#include "PackageTarget.h"
#include "ResourcePath.h"
#include "TemplatePackages.h"
#include "ZipArchive.h"

#include <QFileInfo>
#include <QIODevice>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace {

const QString content_entry = QStringLiteral("content/content.json");
const QString content_folder = QStringLiteral("content/");

void print_line(const QString& line) {
    // std::endl flushes each line at once.
    std::cout << line.toStdString() << std::endl;
}

QString missing_template_line(const QString& template_path) {
    return QStringLiteral("Template not found: ") + template_path;
}

void report(QString* failure, const QString& reason) {
    // A null failure means the caller wants only the printed line.
    if (failure)
        *failure = reason;
}

// The file name is taken as Latin-1 and resolved by resource_path under resources/.
QString template_path_of(std::string_view file_name) {
    return resource_path(QStringLiteral("resources/") +
                         QString::fromLatin1(file_name.data(), qsizetype(file_name.size())));
}

// What a player needs of a record beyond its shape: empty when the record will play.
using PlayerCheck = QString (*)(const Json& data);

void hold_to(PlayerCheck player_check, const Json& data) {
    // A record that is not an object is left to content_json, which refuses it and names its type.
    // The depth is checked before the player check walks the record.
    if (!player_check || !data.is_object())
        return;
    JsonDepth::check(data);
    if (const QString refusal = player_check(data); !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
}

bool export_from(std::string_view package_file, const char* failure_prefix, const Json& data,
                 const QString& output_path, QString* failure, PlayerCheck player_check = nullptr) {
    try {
        hold_to(player_check, data);
        const QString template_path = template_path_of(package_file);
        // False only for a missing template; _export_h5p has already printed that line, so here it
        // goes to failure alone.
        if (H5PExporter::_export_h5p(data, template_path, output_path))
            return true;
        report(failure, missing_template_line(template_path));
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        print_line(QString::fromUtf8(failure_prefix) + reason);
        report(failure, reason);
    }
    return false;
}

// The template's files in order, the record taking the place of its content.json.
std::vector<ZipArchive::Entry> package_entries(std::vector<ZipArchive::Entry> template_entries,
                                               const QByteArray& content) {
    std::vector<ZipArchive::Entry> entries;
    bool has_content_folder = false;
    bool content_written = false;
    for (ZipArchive::Entry& entry : template_entries) {
        // The content folder counts as present when any entry's name starts with content/, a
        // folder entry included, even though folder entries are then dropped.
        has_content_folder = has_content_folder || entry.name.startsWith(content_folder);
        if (entry.name.endsWith(u'/'))
            continue;
        // Example: h5p.json, content/, content/content.json and content/a.png give h5p.json, the
        // record as content/content.json, and content/a.png. A template without content.json gets
        // it appended last.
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
    // If anything throws before replace() finishes, the destructor of target unlinks the
    // replacement file.
    PackageTarget target(path);
    // Until the replacement takes the target's place, a failure keeps the previous package.
    H5PExporter::write_package(bytes, target.open_replacement());
    target.replace();
}

} // namespace

QString H5PExporter::template_path(const QString& key) {
    // A linear search over template_packages, comparing key with each entry's key read as Latin-1.
    for (const TemplatePackage& package : template_packages)
        if (key == QLatin1String(package.key.data(), qsizetype(package.key.size())))
            return template_path_of(package.file_name);
    return QString();
}

QByteArray H5PExporter::content_json(const Json& data) {
    // Checked before the depth, so a scalar or array record is refused by its type.
    if (!data.is_object())
        throw std::invalid_argument(std::string("The record must be a JSON object, not ") +
                                    data.type_name());
    JsonDepth::check(data);
    return QByteArray::fromStdString(data.dump(2, ' ', false, Json::error_handler_t::strict));
}

bool H5PExporter::_export_h5p(const Json& data, const QString& template_path,
                              const QString& output_path) {
    // Checked first, so a missing template returns false before the record is serialised or any
    // file is opened.
    if (!QFileInfo::exists(template_path)) {
        print_line(missing_template_line(template_path));
        return false;
    }
    write_file(output_path, package(data, template_path));
    return true;
}

QByteArray H5PExporter::package(const Json& data, const QString& template_path) {
    // The record is serialised first, so a bad record fails before the template is read.
    const QByteArray content = content_json(data);
    const auto entries = package_entries(ZipArchive::read(template_path, content_entry), content);
    return ZipArchive::write(entries, QDateTime::currentDateTime());
}

void H5PExporter::write_package(const QByteArray& package, QIODevice& target) {
    qint64 written = 0;
    while (written < package.size()) {
        // write may take only part of what is left: a 10 000-byte package written 4096 bytes at a
        // time takes three calls, each starting at written.
        const qint64 taken = target.write(package.constData() + written, package.size() - written);
        if (taken <= 0)
            throw std::runtime_error("Cannot write the package: " +
                                     target.errorString().toStdString());
        written += taken;
    }
}

bool H5PExporter::export_crossword(const Json& data, const QString& output_path, QString* failure) {
    // Only the crossword passes a player check; the other exports check only what content_json
    // does.
    return export_from(template_package_file("crossword"), "Error exporting crossword: ", data,
                       output_path, failure, &CrosswordWords::problems);
}

bool H5PExporter::export_dialog_cards(const Json& data, const QString& output_path,
                                      QString* failure) {
    return export_from(template_package_file("dialog_cards"),
                       "Error exporting dialog cards: ", data, output_path, failure);
}

bool H5PExporter::export_true_false(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package_file("true_false"),
                       "Error exporting true/false quiz: ", data, output_path, failure);
}

bool H5PExporter::export_drag_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package_file("drag_words"),
                       "Error exporting drag the words: ", data, output_path, failure);
}

bool H5PExporter::export_fill_blanks(const Json& data, const QString& output_path,
                                     QString* failure) {
    return export_from(template_package_file("fill_blanks"),
                       "Error exporting fill in the blanks: ", data, output_path, failure);
}

bool H5PExporter::export_find_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package_file("find_words"),
                       "Error exporting find the words: ", data, output_path, failure);
}

bool H5PExporter::export_single_choice_set(const Json& data, const QString& output_path,
                                           QString* failure) {
    return export_from(template_package_file("single_choice_set"),
                       "Error exporting single choice set quiz: ", data, output_path, failure);
}

bool H5PExporter::export_multiple_choice(const Json& data, const QString& output_path,
                                         QString* failure) {
    return export_from(template_package_file("multiple_choice"),
                       "Error exporting multiple choice quiz: ", data, output_path, failure);
}

bool H5PExporter::export_mark_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package_file("mark_words"),
                       "Error exporting mark the words activity: ", data, output_path, failure);
}
