// Bytes as a content record through the exporter into a temporary file. An object no deeper
// than the bound is written and reads back unchanged; anything else fails and writes nothing.

#include "BoundedJson.h"
#include "H5PExporter.h"
#include "JsonDepth.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<QTemporaryDir> record_export_folder;

bool exportable(const Json& record) {
    try {
        JsonDepth::check(record);
        return record.is_object();
    } catch (const std::runtime_error&) {
        return false;
    }
}

Json content_read_back(const QString& package) {
    for (const ZipArchive::Entry& entry : ZipArchive::read(package))
        if (entry.name == QStringLiteral("content/content.json"))
            return BoundedJson::parse(entry.data.toStdString());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cout.setstate(std::ios::failbit);
    // Memory-backed where there is such a folder: a package is written on every run.
    const QString shared_memory = QStringLiteral("/dev/shm");
    record_export_folder =
        QDir(shared_memory).exists()
            ? std::make_unique<QTemporaryDir>(shared_memory + "/quorvane-fuzz-XXXXXX")
            : std::make_unique<QTemporaryDir>();
    if (!record_export_folder->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json record = Json::parse(data, data + size, nullptr, false);
    if (record.is_discarded())
        return 0;
    const QString output = record_export_folder->filePath(QStringLiteral("record.h5p"));
    QFile::remove(output);
    const bool exported = H5PExporter::export_find_words(record, output);
    if (exported != exportable(record) || exported != QFile::exists(output))
        std::abort();
    if (exported && content_read_back(output) != record)
        std::abort();
    return 0;
}
