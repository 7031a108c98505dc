/*
 * Tests ZipArchive's writer and its three readers: read_bytes for every entry, entry_data for one
 * entry, and the streaming EntryReader. Damaged archives are made by writing a valid one-entry
 * archive and then overwriting that entry's declared size in both of its headers. Every reader
 * must refuse each damaged archive with the same message, which failure_text captures. The cases
 * cover a 200 MB expansion limit for one entry and for all entries together, a 200-to-1
 * compression ratio refused for large entries, data that disagrees with its declared size, and a
 * missing entry. The last test checks that H5PExporter builds its output without reading the
 * template's content entry.
 */
#include "FailingDevice.h"
#include "FailureText.h"
#include "H5PExporter.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <stdexcept>

namespace {

// One fixed modification time shared by every archive the tests write.
const QDateTime zip_test_time(QDate(2001, 2, 3), QTime(4, 5, 6));

// Writes value as four bytes, least significant first, over bytes at to at + 3; 0x12345678 becomes
// 78 56 34 12.
void put_little_endian(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// The archive of one entry, with the size it declares for that entry's data changed in both the
// local header and the central directory.
QByteArray declaring_size(const QByteArray& data, quint32 declared,
                          const QString& name = QStringLiteral("big.txt")) {
    QByteArray archive = ZipArchive::write({{name, data}}, zip_test_time);
    // The declared size sits 22 bytes past the local header's signature and 24 past the central
    // directory's. Only the first of each signature is found, so this suits archives of a single
    // entry.
    put_little_endian(archive, archive.indexOf(QByteArray("PK\x03\x04", 4)) + 22, declared);
    put_little_endian(archive, archive.indexOf(QByteArray("PK\x01\x02", 4)) + 24, declared);
    return archive;
}

// The entry called name, read through the streaming call in pieces of at most piece_bytes.
QByteArray streamed_entry(QIODevice& device, const QString& name, qint64 piece_bytes = 1000) {
    ZipArchive::EntryReader reader(device, name);
    QByteArray data;
    // An empty piece ends the loop, so the entry's end must show as an empty read.
    for (QByteArray piece; !(piece = reader.read(piece_bytes)).isEmpty();)
        data += piece;
    return data;
}

QByteArray streamed_entry(const QByteArray& archive, const QString& name) {
    QBuffer buffer;
    buffer.setData(archive);
    buffer.open(QIODevice::ReadOnly);
    return streamed_entry(buffer, name);
}

} // namespace

class TestZipArchive : public QObject {
    Q_OBJECT

private slots:
    // Entries come back in the order they were written, so entries[1] is "b/c.txt".
    void reads_back_what_it_wrote() {
        const QByteArray archive = ZipArchive::write(
            {{"a.txt", "alpha"}, {"b/c.txt", QByteArray(5000, 'c')}}, zip_test_time);
        const auto entries = ZipArchive::read_bytes(archive);
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[1].name, "b/c.txt");
        QCOMPARE(entries[1].data, QByteArray(5000, 'c'));
        QCOMPARE(ZipArchive::entry_data(archive, "a.txt"), QByteArray("alpha"));
    }

    void streams_an_entry_from_a_device_data() {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("seekable") << false;
        QTest::newRow("sequential") << true;
    }
    void streams_an_entry_from_a_device() {
        QFETCH(bool, sequential);
        const QByteArray data(5000, 'c');
        // The archive starts where the device stands.
        const QByteArray bytes =
            "before" + ZipArchive::write({{"a.txt", "alpha"}, {"b/c.txt", data}}, zip_test_time);
        FailingDevice device(bytes, std::numeric_limits<qint64>::max(), "never",
                             sequential ? FailingDevice::Access::sequential
                                        : FailingDevice::Access::random);
        // Reading "before" leaves the device at the archive's first byte, so the reader must start
        // where the device stands, not at zero. A piece size of 999 does not divide 5000 (5 × 999
        // + 5), so the last piece is short.
        QCOMPARE(device.read(6), "before");
        QCOMPARE(streamed_entry(device, "b/c.txt", 999), data);
    }

    void the_skipped_entry_is_not_read() {
        // It declares 4 GB: reading it would fail.
        const QByteArray archive = declaring_size("small", 0xfffffffe);
        const auto entries = ZipArchive::read_bytes(archive, "big.txt");
        QCOMPARE(entries.size(), size_t(1));
        QVERIFY(entries[0].data.isEmpty());
    }

    void untrustworthy_entries_are_refused_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("expected");
        const QByteArray data(1000, 'x');
        QTest::newRow("declares 4 GB")
            << declaring_size(data, 0xfffffffe)
            << "Damaged archive: the entry big.txt would expand past 200 MB";
        // 900 and 1100 are each 100 away from the true 1000 bytes, testing both directions.
        QTest::newRow("declares less than its data")
            << declaring_size(data, 900)
            << "Damaged archive: the data of the entry big.txt disagrees with its declared size";
        QTest::newRow("declares more than its data")
            << declaring_size(data, 1100)
            << "Damaged archive: the data of the entry big.txt disagrees with its declared size";
        // 2 << 20 is 2 MiB of zeros, which compress far beyond 200 to 1.
        QTest::newRow("compressed more than 200 to 1")
            << ZipArchive::write({{"big.txt", QByteArray(2 << 20, '\0')}}, zip_test_time)
            << "Damaged archive: the entry big.txt is compressed more than 200 to 1";
        QTest::newRow("not an archive")
            << QByteArray("plain text, no archive") << "Cannot open the archive: Not a zip archive";
    }
    void untrustworthy_entries_are_refused() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, expected);
        QCOMPARE(failure_text([&] { ZipArchive::read_bytes(archive); }), expected);
        QCOMPARE(failure_text([&] { ZipArchive::entry_data(archive, "big.txt"); }), expected);
        QCOMPARE(failure_text([&] { streamed_entry(archive, "big.txt"); }), expected);
    }

    void small_entries_may_compress_well() {
        // 1,048,575 bytes of zeros, one under 1 MiB, compress as well but are accepted, so the
        // ratio is only enforced above some size.
        const QByteArray zeros((1 << 20) - 1, '\0');
        const QByteArray archive = ZipArchive::write({{"zeros", zeros}}, zip_test_time);
        QCOMPARE(ZipArchive::entry_data(archive, "zeros"), zeros);
    }

    void the_entries_together_may_not_expand_past_the_limit() {
        // Each below the compression-ratio floor; together more than 200 MB.
        const QByteArray block((1 << 20) - 1, '\0');
        std::vector<ZipArchive::Entry> entries;
        // 202 × 1,048,575 is 211,812,150 bytes, past 200 MB counted either in MiB or in millions.
        for (int i = 0; i < 202; ++i)
            entries.push_back({QString("part%1").arg(i), block});
        const QByteArray archive = ZipArchive::write(entries, zip_test_time);
        QCOMPARE(failure_text([&] { ZipArchive::read_bytes(archive); }),
                 "Damaged archive: its entries would expand past 200 MB");
    }

    void a_missing_entry_is_named() {
        const QByteArray archive = ZipArchive::write({{"a.txt", "alpha"}}, zip_test_time);
        QCOMPARE(failure_text([&] { ZipArchive::entry_data(archive, "word/document.xml"); }),
                 "Damaged archive: it has no entry word/document.xml");
        QCOMPARE(failure_text([&] { streamed_entry(archive, "word/document.xml"); }),
                 "Damaged archive: it has no entry word/document.xml");
    }

    void the_exporter_does_not_read_the_templates_record() {
        QTemporaryDir dir;
        const QString template_path = dir.filePath("template.h5p");
        // The template's content/content.json declares nearly 4 GB, so reading it would be
        // refused.
        const QByteArray archive = declaring_size("{}", 0xfffffffe, "content/content.json");
        QFile file(template_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
        file.close();
        const QString output = dir.filePath("out.h5p");
        QVERIFY(H5PExporter::_export_h5p(Json::object({{"a", 1}}), template_path, output));
        // The output must hold exactly one entry, built from the given object alone.
        const auto entries = ZipArchive::read(output);
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].data, H5PExporter::content_json(Json::object({{"a", 1}})));
    }
};

QTEST_MAIN(TestZipArchive)
#include "test_zip_archive.moc"
