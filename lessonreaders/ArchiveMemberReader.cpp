#include "ArchiveMemberReader.h"

#include "DeviceReader.h"
#include "ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

// What libzip needs to read the archive from a device that can seek: the device, where the
// archive starts on it, and the device's own error text once a read failed.
struct DeviceSource {
    QIODevice* device;
    qint64 start;
    zip_error_t error;
    QString device_error;
};

namespace {

zip_int64_t source_failure(DeviceSource& source, int code) {
    zip_error_set(&source.error, code, 0);
    return -1;
}

zip_int64_t read_device(DeviceSource& source, void* data, zip_uint64_t length) {
    const auto wanted = qint64(std::min<zip_uint64_t>(length, std::numeric_limits<int>::max()));
    const qint64 count = source.device->read(static_cast<char*>(data), wanted);
    if (count < 0) {
        source.device_error = source.device->errorString();
        return source_failure(source, ZIP_ER_READ);
    }
    return count;
}

zip_int64_t stat_device(DeviceSource& source, void* data, zip_uint64_t length) {
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
    if (!stat)
        return -1;
    zip_stat_init(stat);
    stat->size = zip_uint64_t(std::max<qint64>(source.device->size() - source.start, 0));
    stat->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
}

zip_int64_t seek_device(DeviceSource& source, void* data, zip_uint64_t length) {
    const zip_int64_t offset = zip_source_seek_compute_offset(
        zip_uint64_t(source.device->pos() - source.start),
        zip_uint64_t(source.device->size() - source.start), data, length, &source.error);
    if (offset < 0)
        return -1;
    return source.device->seek(source.start + offset) ? 0 : source_failure(source, ZIP_ER_SEEK);
}

zip_int64_t device_source_command(void* user_data, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
    DeviceSource& source = *static_cast<DeviceSource*>(user_data);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return source.device->seek(source.start) ? 0 : source_failure(source, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ:
        return read_device(source, data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT:
        return stat_device(source, data, length);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_SEEK:
        return seek_device(source, data, length);
    case ZIP_SOURCE_TELL:
        return source.device->pos() - source.start;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return source_failure(source, ZIP_ER_OPNOTSUPP);
    }
}

} // namespace

struct ArchiveMemberReader::Archive {
    QString name;
    QString kind;
    DeviceSource source{};
    QByteArray bytes; // a sequential device's whole archive
    zip_t* archive = nullptr;
    zip_file_t* file = nullptr;
    qint64 declared = 0;
    qint64 done = 0;

    ~Archive() {
        if (file)
            zip_fclose(file);
        if (archive)
            zip_discard(archive);
        zip_error_fini(&source.error);
    }

    std::runtime_error damaged(const QString& why) const {
        return std::runtime_error("Not a readable " + kind.toStdString() +
                                  ": Damaged archive: " + why.toStdString());
    }

    // A failure of the device itself wins over what libzip makes of it.
    std::runtime_error failure(const QString& what, zip_error_t* error) const {
        if (!source.device_error.isEmpty())
            return std::runtime_error("Cannot read the file: " + source.device_error.toStdString());
        return std::runtime_error("Not a readable " + kind.toStdString() + ": " +
                                  what.toStdString() + ": " + zip_error_strerror(error));
    }

    void open(QIODevice& device) {
        zip_error_init(&source.error);
        zip_source_t* zip_source = nullptr;
        if (device.isSequential()) {
            bytes = DeviceReader::read_all(device);
            zip_source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0,
                                                  &source.error);
        } else {
            source.device = &device;
            source.start = device.pos();
            zip_source = zip_source_function_create(&device_source_command, &source, &source.error);
        }
        archive =
            zip_source ? zip_open_from_source(zip_source, ZIP_RDONLY, &source.error) : nullptr;
        if (!archive) {
            zip_source_free(zip_source);
            throw failure("Cannot open the archive", &source.error);
        }
    }

    void open_member() {
        const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
        if (index < 0)
            throw damaged("it has no entry " + name);
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            throw failure("Cannot read the entry " + name, zip_get_error(archive));
        check_declared_size(stat);
        declared = qint64(stat.size);
        file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            throw failure("Cannot open the entry " + name, zip_get_error(archive));
    }

    // Refuses the member by what it declares, before any of it is read.
    void check_declared_size(const zip_stat_t& stat) const {
        const auto limit = zip_uint64_t(ZipArchive::max_expanded_bytes);
        if (stat.size > limit)
            throw damaged("the entry " + name + " would expand past " +
                          QString::number(limit / 1024 / 1024) + " MB");
        if (stat.size >= zip_uint64_t(ZipArchive::compression_ratio_floor) &&
            stat.size / zip_uint64_t(ZipArchive::max_compression_ratio) > stat.comp_size)
            throw damaged("the entry " + name + " is compressed more than " +
                          QString::number(ZipArchive::max_compression_ratio) + " to 1");
    }

    QByteArray read(qint64 max_bytes) {
        // One byte past the declared end shows a member longer than it says.
        QByteArray piece(qsizetype(std::min(max_bytes, declared - done + 1)), Qt::Uninitialized);
        const zip_int64_t count = zip_fread(file, piece.data(), zip_uint64_t(piece.size()));
        if (count < 0)
            throw failure("Cannot read the entry " + name, zip_file_get_error(file));
        done += count;
        if (done > declared || (count == 0 && done != declared))
            throw damaged("the data of the entry " + name + " disagrees with its declared size");
        piece.truncate(qsizetype(count));
        return piece;
    }
};

ArchiveMemberReader::ArchiveMemberReader(QIODevice& device, const QString& name,
                                         const QString& kind)
    : archive_(std::make_unique<Archive>()) {
    archive_->name = name;
    archive_->kind = kind;
    archive_->open(device);
    archive_->open_member();
}

ArchiveMemberReader::~ArchiveMemberReader() = default;

QByteArray ArchiveMemberReader::read(qint64 max_bytes) {
    return archive_->read(max_bytes);
}
