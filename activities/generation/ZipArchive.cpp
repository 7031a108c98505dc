/*
 * Reads an archive file entry by entry into memory, refusing names that would point outside the
 * archive. Writing adds entries to a libzip memory buffer that is then copied out as bytes. To
 * write, an archive is opened on a kept buffer source, each entry is added with deflate, a date
 * and Unix file attributes, and closing the archive produces the data that is read back from the
 * buffer.
 */
#include "ZipArchive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int default_deflate_level = 6;
constexpr zip_uint32_t regular_file_mode = 0100644;

std::runtime_error zip_failure(const QString& what, zip_error_t* error) {
    return std::runtime_error(what.toStdString() + ": " + zip_error_strerror(error));
}

std::runtime_error archive_failure(const QString& what, zip_t* archive) {
    return zip_failure(what, zip_get_error(archive));
}

// Rejects empty names, names starting with a slash or backslash, and names whose second character
// is a colon, such as C:x. It also rejects any name with a ".." part once backslashes count as
// separators, so a\..\b fails while a..b passes.
bool is_safe_entry_name(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() > 1 && name[1] == u':'))
        return false;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

using ArchiveHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using FileHandle = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// The size must be known up front: the buffer is allocated to exactly that size, and a shorter
// read throws.
QByteArray read_entry(zip_t* archive, zip_uint64_t index, const QString& name) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw archive_failure("Cannot read the entry " + name, archive);
    FileHandle file(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!file)
        throw archive_failure("Cannot open the entry " + name, archive);
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
        throw std::runtime_error("Cannot read the entry " + name.toStdString());
    return data;
}

// zip_source_buffer with freep 0 neither copies nor frees entry.data. The bytes are read at
// zip_close, so the entries must outlive that call, as they do in write.
void add_entry(zip_t* archive, const ZipArchive::Entry& entry, time_t time) {
    zip_source_t* source =
        zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
    if (!source)
        throw archive_failure("Cannot add " + entry.name, archive);
    const zip_int64_t index =
        zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes over a source only when zip_file_add succeeds, so a refused source is freed
        // here.
        zip_source_free(source);
        throw archive_failure("Cannot add " + entry.name, archive);
    }
    const auto at = zip_uint64_t(index);
    // The Unix mode goes in the high 16 bits of the external attributes, giving each entry a
    // regular file's rw-r--r-- permissions.
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, default_deflate_level) != 0 ||
        zip_file_set_mtime(archive, at, time, 0) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, regular_file_mode << 16) !=
            0)
        throw archive_failure("Cannot set the attributes of " + entry.name, archive);
}

QByteArray source_bytes(zip_source_t* source) {
    if (zip_source_open(source) != 0)
        throw zip_failure("Cannot read the new archive", zip_source_error(source));
    QByteArray bytes;
    char buffer[65536];
    zip_int64_t count;
    // zip_source_read returns 0 at the end and a negative count on an error. The source is closed
    // before that count is checked.
    while ((count = zip_source_read(source, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(count));
    zip_source_close(source);
    if (count < 0)
        throw zip_failure("Cannot read the new archive", zip_source_error(source));
    return bytes;
}

} // namespace

std::vector<ZipArchive::Entry> ZipArchive::read(const QString& path) {
    int code = 0;
    ArchiveHandle archive(zip_open(path.toUtf8().constData(), ZIP_RDONLY, &code), &zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const auto failure = zip_failure("Cannot open " + path, &error);
        zip_error_fini(&error);
        throw failure;
    }
    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* raw_name = zip_get_name(archive.get(), zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (!raw_name)
            throw archive_failure("Cannot read an entry name", archive.get());
        const QString name = QString::fromUtf8(raw_name);
        if (!is_safe_entry_name(name))
            throw std::runtime_error("Damaged archive: unsafe entry name " + name.toStdString());
        // Names ending in "/" are folders and get empty data without being read.
        entries.push_back({name, name.endsWith(u'/')
                                     ? QByteArray()
                                     : read_entry(archive.get(), zip_uint64_t(index), name)});
    }
    return entries;
}

QByteArray ZipArchive::write(const std::vector<Entry>& entries, const QDateTime& time) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw zip_failure("Cannot create an archive", &error);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, &zip_source_free);
    zip_source_keep(buffer); // the archive's close would free it otherwise
    ArchiveHandle archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error), &zip_discard);
    if (!archive) {
        zip_source_free(buffer); // the failed open did not take it over
        throw zip_failure("Cannot create an archive", &error);
    }
    const time_t seconds = time_t(time.toSecsSinceEpoch());
    for (const Entry& entry : entries)
        add_entry(archive.get(), entry, seconds);
    // On success zip_close frees the archive, so the handle is released rather than discarded. On
    // failure the handle still owns the archive and discards it.
    if (zip_close(archive.get()) != 0)
        throw archive_failure("Cannot write the archive", archive.get());
    archive.release();
    return source_bytes(buffer);
}
