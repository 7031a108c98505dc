#include "ZipArchive.h"

#include "DeviceReader.h"

#include <zip.h>

#include <algorithm>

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

bool is_safe_entry_name(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() > 1 && name[1] == u':'))
        return false;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

using ArchiveHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using FileHandle = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

constexpr qint64 entry_read_step = qint64(1) << 20;

std::runtime_error damaged_archive(const QString& why) {
    return std::runtime_error("Damaged archive: " + why.toStdString());
}

QString archive_megabytes(qint64 bytes) {
    return QString::number(bytes / 1024 / 1024) + QStringLiteral(" MB");
}

// The archive keeps pointing into bytes, which must outlive it.
ArchiveHandle open_archive_bytes(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        zip_source_free(source);
        const auto failure = zip_failure("Cannot open the archive", &error);
        zip_error_fini(&error);
        throw failure;
    }
    return ArchiveHandle(archive, &zip_discard);
}

// Refuses an entry by what it declares, before anything is allocated for it.
void check_declared_size(const zip_stat_t& stat, const QString& name, qint64 budget) {
    const zip_uint64_t limit = zip_uint64_t(ZipArchive::max_expanded_bytes);
    if (stat.size > limit)
        throw damaged_archive("the entry " + name + " would expand past " +
                              archive_megabytes(limit));
    if (stat.size > zip_uint64_t(budget))
        throw damaged_archive("its entries would expand past " + archive_megabytes(limit));
    if (stat.size >= zip_uint64_t(ZipArchive::compression_ratio_floor) &&
        stat.size / zip_uint64_t(ZipArchive::max_compression_ratio) > stat.comp_size)
        throw damaged_archive("the entry " + name + " is compressed more than " +
                              QString::number(ZipArchive::max_compression_ratio) + " to 1");
}

std::runtime_error entry_read_failure(zip_file_t* file, const QString& name) {
    return std::runtime_error("Cannot read the entry " + name.toStdString() + ": " +
                              zip_file_strerror(file));
}

// The entry's data, read in steps; it must be exactly as long as declared. Takes its size from
// budget.
QByteArray read_entry(zip_t* archive, zip_uint64_t index, const QString& name, qint64& budget) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE))
        throw archive_failure("Cannot read the entry " + name, archive);
    check_declared_size(stat, name, budget);
    FileHandle file(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!file)
        throw archive_failure("Cannot open the entry " + name, archive);
    const auto declared = qint64(stat.size);
    QByteArray data(qsizetype(declared), Qt::Uninitialized);
    qint64 done = 0;
    while (done < declared) {
        const zip_int64_t count =
            zip_fread(file.get(), data.data() + done,
                      zip_uint64_t(std::min(entry_read_step, declared - done)));
        if (count < 0)
            throw entry_read_failure(file.get(), name);
        if (count == 0)
            break;
        done += count;
    }
    char beyond = 0;
    const zip_int64_t extra = done == declared ? zip_fread(file.get(), &beyond, 1) : 0;
    if (extra < 0)
        throw entry_read_failure(file.get(), name);
    if (done != declared || extra > 0)
        throw damaged_archive("the data of the entry " + name +
                              " disagrees with its declared size");
    budget -= declared;
    return data;
}

QString entry_name(zip_t* archive, zip_uint64_t index) {
    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!raw_name)
        throw archive_failure("Cannot read an entry name", archive);
    const QString name = QString::fromUtf8(raw_name);
    if (!is_safe_entry_name(name))
        throw damaged_archive("unsafe entry name " + name);
    return name;
}

void add_entry(zip_t* archive, const ZipArchive::Entry& entry, time_t time) {
    zip_source_t* source =
        zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
    if (!source)
        throw archive_failure("Cannot add " + entry.name, archive);
    const zip_int64_t index =
        zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw archive_failure("Cannot add " + entry.name, archive);
    }
    const auto at = zip_uint64_t(index);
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
    while ((count = zip_source_read(source, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(count));
    zip_source_close(source);
    if (count < 0)
        throw zip_failure("Cannot read the new archive", zip_source_error(source));
    return bytes;
}

} // namespace

std::vector<ZipArchive::Entry> ZipArchive::read(const QString& path, const QString& skipped) {
    return read_bytes(DeviceReader::read_file(path), skipped);
}

std::vector<ZipArchive::Entry> ZipArchive::read_bytes(const QByteArray& bytes,
                                                      const QString& skipped) {
    const ArchiveHandle archive = open_archive_bytes(bytes);
    std::vector<Entry> entries;
    qint64 budget = max_expanded_bytes;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto at = zip_uint64_t(index);
        QString name = entry_name(archive.get(), at);
        const bool unread = name.endsWith(u'/') || name == skipped;
        QByteArray data = unread ? QByteArray() : read_entry(archive.get(), at, name, budget);
        entries.push_back({std::move(name), std::move(data)});
    }
    return entries;
}

QByteArray ZipArchive::entry_data(const QByteArray& bytes, const QString& name) {
    const ArchiveHandle archive = open_archive_bytes(bytes);
    const zip_int64_t index = zip_name_locate(archive.get(), name.toUtf8().constData(), 0);
    if (index < 0)
        throw damaged_archive("it has no entry " + name);
    qint64 budget = max_expanded_bytes;
    return read_entry(archive.get(), zip_uint64_t(index),
                      entry_name(archive.get(), zip_uint64_t(index)), budget);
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
    if (zip_close(archive.get()) != 0)
        throw archive_failure("Cannot write the archive", archive.get());
    archive.release();
    return source_bytes(buffer);
}
