/*
 * Reads ZIP archives through libzip under fixed limits, and writes new ones into memory. Before
 * libzip opens any archive, check_entry_count scans the end records in the archive's last bytes
 * for their entry counts. Each entry's name is then checked, its declared sizes are weighed
 * against the per-entry, per-archive and ratio limits, and its data is read in pieces that must
 * add up exactly to the declared size. Whole reads share one budget that shrinks as entries are
 * read, while EntryReader keeps an archive and one open entry alive between calls, reading from a
 * byte buffer or straight from a seekable device through device_source_command. Writing builds the
 * archive in a kept buffer source and copies its bytes out after libzip closes it.
 */
#include "ZipArchive.h"

#include "DeviceReader.h"

#include <zip.h>

#include <QLocale>
#include <algorithm>

#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Outside the anonymous namespace, as EntryReader's source holds them.

// A libzip error that frees its text when done.
struct ZipError {
    // Set up on construction and released on destruction, so a failed call's message can be read
    // until the struct goes out of scope; copying is refused because two owners would release the
    // same text twice.
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

using ZipFileHandle = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// An entry being read in pieces: refused by what it declares before any of it is read, and as
// soon as its data disagrees with its declared size.
struct ZipEntryPieces {
    // Null until open_entry fills it; closed with zip_fclose when the pieces are destroyed.
    ZipFileHandle file{nullptr, &zip_fclose};
    QString name;
    // The size the archive states for the entry; read_piece keeps done at or below it and throws
    // as soon as done would pass it.
    qint64 declared = 0;
    qint64 done = 0;
};

// What libzip needs to read an archive straight from a device that can seek: the device and
// where the archive starts on it.
struct ZipDeviceSource {
    // Not owned: the callbacks neither close nor free it, so it must outlive the archive that
    // reads through it.
    QIODevice* device = nullptr;
    // Offset of the archive's first byte on the device; every position libzip sees is relative to
    // it.
    qint64 start = 0;
    // Where the callbacks leave the reason for a failure, which libzip then fetches with
    // ZIP_SOURCE_ERROR.
    ZipError error;
};

namespace {

constexpr int default_deflate_level = 6;
// Unix mode bits for a regular file, which add_entry shifts into the upper 16 bits of the external
// attributes, where ZIP stores them for Unix.
constexpr zip_uint32_t regular_file_mode = 0100644;

std::runtime_error zip_failure(const QString& what, zip_error_t* error) {
    return std::runtime_error(what.toStdString() + ": " + zip_error_strerror(error));
}

std::runtime_error archive_failure(const QString& what, zip_t* archive) {
    return zip_failure(what, zip_get_error(archive));
}

// Refuses empty names, names that start at a root, and names that start at a drive (a colon as the
// second character, as in "C:x"). It also refuses any name with a ".." part once backslashes count
// as separators: "a\..\b" is refused, while "a..b" passes, since ".." must be a whole part.
bool is_safe_entry_name(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() > 1 && name[1] == u':'))
        return false;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

using ArchiveHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// With steps of 1 MiB, a 5 MiB entry comes in five full pieces, followed by a one-byte request
// that must return nothing.
constexpr qint64 entry_read_step = qint64(1) << 20;

std::runtime_error damaged_archive(const QString& why) {
    return std::runtime_error("Damaged archive: " + why.toStdString());
}

// Whole megabytes, rounded down: max_expanded_bytes gives "200 MB".
QString archive_megabytes(qint64 bytes) {
    return QString::number(bytes / 1024 / 1024) + QStringLiteral(" MB");
}

// Bytes of the archive from offset on, at most length of them; fewer at its end.
using ArchiveBytesAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// Where libzip looks for end records: the end record with the longest comment, and the locator of
// a ZIP64 end record before it.
constexpr qint64 end_record_bytes = 22;
constexpr qint64 zip64_locator_bytes = 20;
// 65535 is the longest comment that an end record's two-byte length field can state, so a tail of
// 65577 bytes holds any end record together with a ZIP64 locator in front of it.
constexpr qint64 end_search_bytes = 65535 + end_record_bytes + zip64_locator_bytes;
// The fixed part of a ZIP64 end record, which is enough to read both of its 8-byte entry counts,
// at offsets 24 and 32.
constexpr qint64 zip64_end_record_bytes = 56;

// Reads size bytes starting at at, least significant first: the bytes 0x10 0x27 give 0x2710, which
// is 10000. The caller keeps at + size within bytes.
quint64 little_endian(const QByteArray& bytes, qsizetype at, int size) {
    quint64 value = 0;
    for (int index = size - 1; index >= 0; --index)
        value = value << 8 | uchar(bytes[at + index]);
    return value;
}

// The larger of the two entry counts a ZIP64 end record lists, or 0 when it cannot be read.
quint64 zip64_entry_count(const QByteArray& locator, const ArchiveBytesAt& bytes_at) {
    // The locator's 8-byte field at offset 8 says where the ZIP64 end record lies. An offset too
    // large for qint64 cannot be asked for, so it counts as unreadable.
    const auto offset = little_endian(locator, 8, 8);
    if (offset > quint64(std::numeric_limits<qint64>::max()))
        return 0;
    const QByteArray record = bytes_at(qint64(offset), zip64_end_record_bytes);
    // A short read or a wrong signature gives 0, which leaves the end record's own counts to
    // decide.
    if (record.size() < zip64_end_record_bytes || !record.startsWith("PK\x06\x06"))
        return 0;
    return std::max(little_endian(record, 24, 8), little_endian(record, 32, 8));
}

// libzip reads every end record in the archive's tail, each with the ZIP64 record its locator
// names, and makes room for the entries each lists: all of them are checked before it opens
// the archive.
void check_entry_count(qint64 size, const ArchiveBytesAt& bytes_at) {
    // Only the last end_search_bytes are read, or the whole archive when it is shorter: a 10 KB
    // archive is scanned whole, a 1 MiB one from byte 982 999 on.
    const qint64 tail_start = std::max<qint64>(0, size - end_search_bytes);
    const QByteArray tail = bytes_at(tail_start, size - tail_start);
    // The loop stops at the first match that lies too close to the end for a whole 22-byte record;
    // any later match would lie closer still.
    for (qsizetype at = tail.indexOf("PK\x05\x06"); at >= 0 && at + end_record_bytes <= tail.size();
         at = tail.indexOf("PK\x05\x06", at + 1)) {
        // The two-byte counts at offsets 8 and 10 give the entries on this disk and in all; the
        // larger of the two is taken, so a small count cannot hide a large one.
        quint64 entries = std::max(little_endian(tail, at + 8, 2), little_endian(tail, at + 10, 2));
        // A ZIP64 locator sits exactly 20 bytes before its end record, and only then is the ZIP64
        // record consulted; it is read through bytes_at because it may lie before the tail.
        if (at >= zip64_locator_bytes &&
            tail.mid(at - zip64_locator_bytes).startsWith("PK\x06\x07"))
            entries = std::max(
                entries, zip64_entry_count(tail.mid(at - zip64_locator_bytes, zip64_locator_bytes),
                                           bytes_at));
        if (entries > ZipArchive::max_entries)
            throw damaged_archive(u"it lists more than "_s +
                                  QLocale(QLocale::English).toString(ZipArchive::max_entries) +
                                  u" entries"_s);
    }
}

void check_entry_count(const QByteArray& archive) {
    check_entry_count(archive.size(), [&archive](qint64 offset, qint64 length) {
        return archive.mid(qsizetype(offset), qsizetype(length));
    });
}

// The device's position is where the archive starts, and stays there.
void check_entry_count(QIODevice& device) {
    // bytes_at takes offsets relative to the archive's start, and a failed seek yields no bytes,
    // so that read finds no record.
    const qint64 start = device.pos();
    check_entry_count(device.size() - start, [&device, start](qint64 offset, qint64 length) {
        return device.seek(start + offset) ? device.read(length) : QByteArray();
    });
    // Reading the tail moved the position; it is put back so that the caller's next pos() still
    // gives the archive's start.
    device.seek(start);
}

// Takes source over, also when it fails.
ArchiveHandle open_archive(zip_source_t* source, ZipError& error) {
    // A null source, left by a failed creation, skips the open; error then still holds the
    // creation's reason, because both calls share it.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error.error) : nullptr;
    if (!archive) {
        zip_source_free(source);
        throw zip_failure(u"Cannot open the archive"_s, &error.error);
    }
    return ArchiveHandle(archive, &zip_discard);
}

// The archive keeps pointing into bytes, which must outlive it.
ArchiveHandle open_archive_bytes(const QByteArray& bytes) {
    // The count is checked before libzip opens the archive and allocates room for what the end
    // records list.
    check_entry_count(bytes);
    ZipError error;
    // With freep 0, libzip never frees bytes, which stay owned by the caller.
    return open_archive(
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error.error),
        error);
}

// Refuses an entry by what it declares, before anything is allocated for it.
void check_declared_size(const zip_stat_t& stat, const QString& name, qint64 budget) {
    // The checks run in this order: the entry alone past max_expanded_bytes, then the entry past
    // what is left of budget, then the compression ratio.
    const zip_uint64_t limit = zip_uint64_t(ZipArchive::max_expanded_bytes);
    if (stat.size > limit)
        throw damaged_archive(u"the entry "_s + name + u" would expand past "_s +
                              archive_megabytes(limit));
    if (stat.size > zip_uint64_t(budget))
        throw damaged_archive(u"its entries would expand past "_s + archive_megabytes(limit));
    // For a 10 MiB entry (10 485 760 bytes), dividing by 200 gives 52 428, so a compressed size of
    // 50 000 is refused and 60 000 passes. Entries under 1 MiB skip this check.
    if (stat.size >= zip_uint64_t(ZipArchive::compression_ratio_floor) &&
        stat.size / zip_uint64_t(ZipArchive::max_compression_ratio) > stat.comp_size)
        throw damaged_archive(u"the entry "_s + name + u" is compressed more than "_s +
                              QString::number(ZipArchive::max_compression_ratio) + u" to 1"_s);
}

std::runtime_error entry_read_failure(zip_file_t* file, const QString& name) {
    return std::runtime_error("Cannot read the entry " + name.toStdString() + ": " +
                              zip_file_strerror(file));
}

ZipEntryPieces open_entry(zip_t* archive, zip_uint64_t index, const QString& name, qint64 budget) {
    zip_stat_t stat;
    // Both sizes are needed for the checks, so an archive that leaves either unstated is refused
    // rather than read without bounds.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE))
        throw archive_failure(u"Cannot read the entry "_s + name, archive);
    check_declared_size(stat, name, budget);
    // The entry is opened only after the checks, so a refused entry is never opened for reading.
    ZipFileHandle file(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!file)
        throw archive_failure(u"Cannot open the entry "_s + name, archive);
    return {std::move(file), name, qint64(stat.size)};
}

// The next at most max_bytes of the entry, empty at its end. One byte past the declared end shows
// an entry longer than it says.
QByteArray read_piece(ZipEntryPieces& entry, qint64 max_bytes) {
    // Asks for one byte more than remains, capped by max_bytes. With declared at 100 and done at
    // 100 it asks for 1 byte: an entry longer than it says shows itself at once, while a correct
    // entry returns 0.
    QByteArray piece(qsizetype(std::min(max_bytes, entry.declared - entry.done + 1)),
                     Qt::Uninitialized);
    const zip_int64_t count = zip_fread(entry.file.get(), piece.data(), zip_uint64_t(piece.size()));
    if (count < 0)
        throw entry_read_failure(entry.file.get(), entry.name);
    entry.done += count;
    // Two cases fail here: more bytes than declared, or an end (a count of 0) before the declared
    // size. With declared at 100, done at 60 and a read of 0, the entry is short and refused.
    if (entry.done > entry.declared || (count == 0 && entry.done != entry.declared))
        throw damaged_archive(u"the data of the entry "_s + entry.name +
                              u" disagrees with its declared size"_s);
    piece.truncate(qsizetype(count));
    return piece;
}

// The entry's whole data, which takes its size from budget.
QByteArray read_entry(zip_t* archive, zip_uint64_t index, const QString& name, qint64& budget) {
    ZipEntryPieces entry = open_entry(archive, index, name, budget);
    QByteArray data;
    // The reservation is bounded by the checks in open_entry, and read_piece ensures that the
    // final size equals it.
    data.reserve(qsizetype(entry.declared));
    for (QByteArray piece; !(piece = read_piece(entry, entry_read_step)).isEmpty();)
        data.append(piece);
    // Charged only after a complete read, so an entry that fails costs no budget.
    budget -= entry.declared;
    return data;
}

QString entry_name(zip_t* archive, zip_uint64_t index) {
    // The name comes back from libzip with ZIP_FL_ENC_GUESS and is decoded here as UTF-8.
    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!raw_name)
        throw archive_failure(u"Cannot read an entry name"_s, archive);
    const QString name = QString::fromUtf8(raw_name);
    if (!is_safe_entry_name(name))
        throw damaged_archive(u"unsafe entry name "_s + name);
    return name;
}

// The index of the entry called name, whose name must be safe.
zip_uint64_t locate_entry(zip_t* archive, const QString& name) {
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    if (index < 0)
        throw damaged_archive(u"it has no entry "_s + name);
    // The stored name is read back only for its check, which throws when the name is unsafe; the
    // result is not kept.
    entry_name(archive, zip_uint64_t(index));
    return zip_uint64_t(index);
}

zip_int64_t source_failure(ZipDeviceSource& source, int code) {
    // code becomes libzip's error and EIO the system error; returning -1 tells libzip that the
    // command failed.
    zip_error_set(&source.error.error, code, EIO);
    return -1;
}

zip_int64_t read_device(ZipDeviceSource& source, void* data, zip_uint64_t length) {
    // Each request is capped at INT_MAX bytes, and a short count is passed on as it is.
    const auto wanted = qint64(std::min<zip_uint64_t>(length, std::numeric_limits<int>::max()));
    const qint64 count = source.device->read(static_cast<char*>(data), wanted);
    return count < 0 ? source_failure(source, ZIP_ER_READ) : count;
}

zip_int64_t stat_device(ZipDeviceSource& source, void* data, zip_uint64_t length) {
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error.error);
    if (!stat)
        return -1;
    zip_stat_init(stat);
    // The archive's size is what lies from start to the device's end, clamped at 0 when the device
    // ends before start.
    stat->size = zip_uint64_t(std::max<qint64>(source.device->size() - source.start, 0));
    stat->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
}

zip_int64_t seek_device(ZipDeviceSource& source, void* data, zip_uint64_t length) {
    // libzip works out the new offset from the current offset and the size, both relative to
    // start; the device then seeks to start plus that offset.
    const zip_int64_t offset = zip_source_seek_compute_offset(
        zip_uint64_t(source.device->pos() - source.start),
        zip_uint64_t(source.device->size() - source.start), data, length, &source.error.error);
    if (offset < 0)
        return -1;
    return source.device->seek(source.start + offset) ? 0 : source_failure(source, ZIP_ER_SEEK);
}

zip_int64_t device_source_command(void* user_data, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
    ZipDeviceSource& source = *static_cast<ZipDeviceSource*>(user_data);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return source.device->seek(source.start) ? 0 : source_failure(source, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ:
        return read_device(source, data, length);
    case ZIP_SOURCE_CLOSE:
    // The device belongs to the caller, so closing and freeing the source leave it untouched.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT:
        return stat_device(source, data, length);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error.error, data, length);
    case ZIP_SOURCE_SEEK:
        return seek_device(source, data, length);
    case ZIP_SOURCE_TELL:
        return source.device->pos() - source.start;
    case ZIP_SOURCE_SUPPORTS:
        // Declares the commands the switch handles; -1 ends the list.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return source_failure(source, ZIP_ER_OPNOTSUPP);
    }
}

void add_entry(zip_t* archive, const ZipArchive::Entry& entry, time_t time) {
    // With freep 0, libzip keeps pointing into entry.data, which must stay alive until zip_close
    // in write.
    zip_source_t* source =
        zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
    if (!source)
        throw archive_failure(u"Cannot add "_s + entry.name, archive);
    const zip_int64_t index =
        zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // On a failed add the caller still holds the source, so it is freed here.
        zip_source_free(source);
        throw archive_failure(u"Cannot add "_s + entry.name, archive);
    }
    const auto at = zip_uint64_t(index);
    // Each entry is deflated at level 6, dated time, and marked as a regular Unix file, with its
    // mode in the high 16 bits of the external attributes.
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, default_deflate_level) != 0 ||
        zip_file_set_mtime(archive, at, time, 0) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, regular_file_mode << 16) !=
            0)
        throw archive_failure(u"Cannot set the attributes of "_s + entry.name, archive);
}

QByteArray source_bytes(zip_source_t* source) {
    if (zip_source_open(source) != 0)
        throw zip_failure(u"Cannot read the new archive"_s, zip_source_error(source));
    QByteArray bytes;
    char buffer[65536];
    zip_int64_t count;
    // Copied in 64 KiB chunks until a read returns 0 at the end, or a negative count on failure.
    while ((count = zip_source_read(source, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(count));
    zip_source_close(source);
    // The source is closed before any failure is reported, so it ends up closed either way.
    if (count < 0)
        throw zip_failure(u"Cannot read the new archive"_s, zip_source_error(source));
    return bytes;
}

} // namespace

std::vector<ZipArchive::Entry> ZipArchive::read(const QString& path, const QString& skipped) {
    // The whole file is read into memory first and then handled as bytes.
    return read_bytes(DeviceReader::read_file(path), skipped);
}

std::vector<ZipArchive::Entry> ZipArchive::read_bytes(const QByteArray& bytes,
                                                      const QString& skipped) {
    const ArchiveHandle archive = open_archive_bytes(bytes);
    std::vector<Entry> entries;
    // One budget for the whole archive: each entry read subtracts its size, so a later entry is
    // refused once the total would pass max_expanded_bytes.
    qint64 budget = max_expanded_bytes;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto at = zip_uint64_t(index);
        // Every name is checked, including the names of entries that are not read.
        QString name = entry_name(archive.get(), at);
        // Folders and the skipped entry are neither read nor charged to the budget.
        const bool unread = name.endsWith(u'/') || name == skipped;
        QByteArray data = unread ? QByteArray() : read_entry(archive.get(), at, name, budget);
        entries.push_back({std::move(name), std::move(data)});
    }
    return entries;
}

QByteArray ZipArchive::entry_data(const QByteArray& bytes, const QString& name) {
    const ArchiveHandle archive = open_archive_bytes(bytes);
    qint64 budget = max_expanded_bytes;
    // A fresh budget, so only the entry's own limits apply.
    return read_entry(archive.get(), locate_entry(archive.get(), name), name, budget);
}

// Members in the order they are set up; the entry closes before its archive, which goes before
// the bytes or the device source it reads.
struct ZipArchive::EntryReader::Source {
    ZipDeviceSource device;
    QByteArray bytes; // a sequential device's whole archive
    ArchiveHandle archive{nullptr, &zip_discard};
    ZipEntryPieces entry;

    void open(QIODevice& from) {
        if (from.isSequential()) {
            bytes = DeviceReader::read_all(from);
            archive = open_archive_bytes(bytes);
            return;
        }
        // The check restores the position, so from.pos() below still gives the archive's start.
        check_entry_count(from);
        device.device = &from;
        device.start = from.pos();
        // libzip calls device_source_command with the address of this Source's device member,
        // which stays fixed because Source lives behind a unique_ptr.
        archive = open_archive(
            zip_source_function_create(&device_source_command, &device, &device.error.error),
            device.error);
    }
};

ZipArchive::EntryReader::EntryReader(QIODevice& device, const QString& name)
    : source_(std::make_unique<Source>()) {
    source_->open(device);
    zip_t* archive = source_->archive.get();
    // Passing max_expanded_bytes as the budget makes the budget check the same as the per-entry
    // limit.
    source_->entry = open_entry(archive, locate_entry(archive, name), name, max_expanded_bytes);
}

ZipArchive::EntryReader::~EntryReader() = default;

QByteArray ZipArchive::EntryReader::read(qint64 max_bytes) {
    // Each call continues where the last one stopped, and read_piece checks every piece against
    // the declared size.
    return read_piece(source_->entry, max_bytes);
}

QByteArray ZipArchive::write(const std::vector<Entry>& entries, const QDateTime& time) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer that libzip writes the archive into.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw zip_failure(u"Cannot create an archive"_s, &error);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, &zip_source_free);
    zip_source_keep(buffer); // the archive's close would free it otherwise
    ArchiveHandle archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error), &zip_discard);
    if (!archive) {
        zip_source_free(buffer); // the failed open did not take it over
        throw zip_failure(u"Cannot create an archive"_s, &error);
    }
    const time_t seconds = time_t(time.toSecsSinceEpoch());
    for (const Entry& entry : entries)
        add_entry(archive.get(), entry, seconds);
    // The archive is freed only when zip_close succeeds; on failure the handle still discards it.
    if (zip_close(archive.get()) != 0)
        throw archive_failure(u"Cannot write the archive"_s, archive.get());
    // A successful close has already freed the archive, so the handle lets go of it without
    // calling zip_discard.
    archive.release();
    // keep frees the buffer when write returns, after its bytes have been copied.
    return source_bytes(buffer);
}
