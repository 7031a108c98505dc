#include "H5PExporter.h"

#include "JsonDepth.h"
#include "ResourcePath.h"
#include "ZipArchive.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <array>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace {

const QString content_entry = QStringLiteral("content/content.json");
const QString content_folder = QStringLiteral("content/");

void print_line(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QString missing_template_line(const QString& template_path) {
    return QStringLiteral("Template not found: ") + template_path;
}

void report(QString* failure, const QString& reason) {
    if (failure)
        *failure = reason;
}

struct H5PTemplatePackage {
    const char* key;
    // Under resources/; resources/CMakeLists.txt reads the names from these rows.
    const char* file_name;
    const char* failure_prefix;
};

const std::array<H5PTemplatePackage, 9> h5p_template_packages{{
    {"crossword", "x9fA2_q0L7ZbN3", "Error exporting crossword: "},
    {"dialog_cards", "0pLr7X_8kVt3Q2d", "Error exporting dialog cards: "},
    {"true_false", "zY1nR3X9mK_w48o", "Error exporting true/false quiz: "},
    {"drag_words", "t7QxF2c9Vb0_G5a1", "Error exporting drag the words: "},
    {"fill_blanks", "R9lM0q8_Tn7Z2vH4", "Error exporting fill in the blanks: "},
    {"find_words", "dX5f9W0vQ3R_t2Y6", "Error exporting find the words: "},
    {"single_choice_set", "U3z9Qx7R2aN_m1K4", "Error exporting single choice set quiz: "},
    {"multiple_choice", "wT0Lr8Q9zF4mX2V7", "Error exporting multiple choice quiz: "},
    {"mark_words", "J2v9K1c7X_q0W8Z4", "Error exporting mark the words activity: "},
}};

const H5PTemplatePackage* find_template_package(const QString& key) {
    for (const H5PTemplatePackage& package : h5p_template_packages)
        if (key == QLatin1String(package.key))
            return &package;
    return nullptr;
}

QString template_path_of(const H5PTemplatePackage& package) {
    return resource_path(QStringLiteral("resources/") + QString::fromLatin1(package.file_name));
}

// key is one of the table's, written by the caller.
const H5PTemplatePackage& template_package(const char* key) {
    if (const H5PTemplatePackage* package = find_template_package(QLatin1String(key)))
        return *package;
    throw std::out_of_range(std::string("No template package for ") + key);
}

bool export_from(const H5PTemplatePackage& package, const Json& data, const QString& output_path,
                 QString* failure) {
    try {
        const QString template_path = template_path_of(package);
        if (H5PExporter::_export_h5p(data, template_path, output_path))
            return true;
        report(failure, missing_template_line(template_path));
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        print_line(QString::fromUtf8(package.failure_prefix) + reason);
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
    // Unbuffered: through the buffer, a disk that fills up half-way gives a short write that
    // commit() does not notice, and a cut package would replace the previous one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("Cannot create " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    // Until commit the bytes go to a temporary file, so a failure keeps the previous package.
    H5PExporter::write_package(bytes, file);
    if (!file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

} // namespace

QString H5PExporter::template_path(const QString& key) {
    const H5PTemplatePackage* package = find_template_package(key);
    return package ? template_path_of(*package) : QString();
}

QByteArray H5PExporter::content_json(const Json& data) {
    if (!data.is_object())
        throw std::invalid_argument(std::string("The record must be a JSON object, not ") +
                                    data.type_name());
    JsonDepth::check(data);
    return QByteArray::fromStdString(data.dump(2, ' ', false, Json::error_handler_t::strict));
}

bool H5PExporter::_export_h5p(const Json& data, const QString& template_path,
                              const QString& output_path) {
    if (!QFileInfo::exists(template_path)) {
        print_line(missing_template_line(template_path));
        return false;
    }
    write_file(output_path, package(data, template_path));
    return true;
}

QByteArray H5PExporter::package(const Json& data, const QString& template_path) {
    const QByteArray content = content_json(data);
    const auto entries = package_entries(ZipArchive::read(template_path, content_entry), content);
    return ZipArchive::write(entries, QDateTime::currentDateTime());
}

void H5PExporter::write_package(const QByteArray& package, QIODevice& target) {
    qint64 written = 0;
    while (written < package.size()) {
        const qint64 taken = target.write(package.constData() + written, package.size() - written);
        if (taken <= 0)
            throw std::runtime_error("Cannot write the package: " +
                                     target.errorString().toStdString());
        written += taken;
    }
}

bool H5PExporter::export_crossword(const Json& data, const QString& output_path, QString* failure) {
    return export_from(template_package("crossword"), data, output_path, failure);
}

bool H5PExporter::export_dialog_cards(const Json& data, const QString& output_path,
                                      QString* failure) {
    return export_from(template_package("dialog_cards"), data, output_path, failure);
}

bool H5PExporter::export_true_false(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package("true_false"), data, output_path, failure);
}

bool H5PExporter::export_drag_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package("drag_words"), data, output_path, failure);
}

bool H5PExporter::export_fill_blanks(const Json& data, const QString& output_path,
                                     QString* failure) {
    return export_from(template_package("fill_blanks"), data, output_path, failure);
}

bool H5PExporter::export_find_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package("find_words"), data, output_path, failure);
}

bool H5PExporter::export_single_choice_set(const Json& data, const QString& output_path,
                                           QString* failure) {
    return export_from(template_package("single_choice_set"), data, output_path, failure);
}

bool H5PExporter::export_multiple_choice(const Json& data, const QString& output_path,
                                         QString* failure) {
    return export_from(template_package("multiple_choice"), data, output_path, failure);
}

bool H5PExporter::export_mark_words(const Json& data, const QString& output_path,
                                    QString* failure) {
    return export_from(template_package("mark_words"), data, output_path, failure);
}
