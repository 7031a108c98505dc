/*
 * Tests ZipArchive's writing and reading, and its refusal of hostile archives. Archives made by
 * ZipArchive::write are patched in their headers or end record to declare false sizes or entry
 * counts. Each such archive must be refused with the same text by read_bytes, by entry_data and by
 * the streaming EntryReader. Further tests check the compression-ratio and total-size bounds at
 * their edges, and streaming from seekable and sequential devices. They also check that
 * H5PExporter leaves a template's content record unread.
 */
#include "FailingDevice.h"
#include "FailureText.h"
#include "H5PExporter.h"
#include "HostileLessons.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <stdexcept>

namespace {

// Every archive here is written with this one time, so no test depends on the clock.
const QDateTime zip_test_time(QDate(2001, 2, 3), QTime(4, 5, 6));

// The archive of one entry, with the size it declares for that entry's data changed in both the
// local header and the central directory.
QByteArray declaring_size(const QByteArray& data, quint32 declared,
                          const QString& name = QStringLiteral("big.txt")) {
    QByteArray archive = ZipArchive::write({{name, data}}, zip_test_time);
    // In a ZIP local file header the uncompressed size lies 22 bytes after the signature, and in a
    // central directory header 24 bytes after; the compressed size and CRC are left as written.
    hostile_lessons::put_little_endian(archive, archive.indexOf(QByteArray("PK\x03\x04", 4)) + 22,
                                       4, declared);
    hostile_lessons::put_little_endian(archive, archive.indexOf(QByteArray("PK\x01\x02", 4)) + 24,
                                       4, declared);
    return archive;
}

// The entry called name, read through the streaming call in pieces of at most piece_bytes.
QByteArray streamed_entry(QIODevice& device, const QString& name, qint64 piece_bytes = 1000) {
    ZipArchive::EntryReader reader(device, name);
    QByteArray data;
    // An empty piece ends the loop, so a read that returns nothing before the entry's end
    // truncates the data and fails the comparison.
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
        QCOMPARE(device.read(6), "before");
        // 999-byte pieces do not divide 5000: five full pieces and one of 5 bytes, so a piece that
        // runs into the end is read too. The six prefix bytes were read first, so the reader must
        // start where the device stands.
        QCOMPARE(streamed_entry(device, "b/c.txt", 999), data);
    }

    void the_skipped_entry_is_not_read() {
        // It declares 4 GB: reading it would fail.
        const QByteArray archive = declaring_size("small", 0xfffffffe);
        // With big.txt named as the entry to skip, it is still listed, its data stays empty, and
        // its declared 4,294,967,294 bytes raise no refusal.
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
        QTest::newRow("declares one byte past 200 MB")
            << declaring_size(data, (200u << 20) + 1)
            << "Damaged archive: the entry big.txt would expand past 200 MB";
        QTest::newRow("declares less than its data")
            << declaring_size(data, 900)
            << "Damaged archive: the data of the entry big.txt disagrees with its declared size";
        QTest::newRow("declares more than its data")
            << declaring_size(data, 1100)
            << "Damaged archive: the data of the entry big.txt disagrees with its declared size";
        QTest::newRow("compressed more than 200 to 1")
            << ZipArchive::write({{"big.txt", QByteArray(2 << 20, '\0')}}, zip_test_time)
            << "Damaged archive: the entry big.txt is compressed more than 200 to 1";
        QTest::newRow("compressed more than 200 to 1 at 1 MB")
            << ZipArchive::write({{"big.txt", QByteArray(1 << 20, '\0')}}, zip_test_time)
            << "Damaged archive: the entry big.txt is compressed more than 200 to 1";
        // Each of its two counts alone: the one of its disk (at 8) and the one of all (at 10).
        for (const int at : {8, 10}) {
            QByteArray counted = ZipArchive::write({{"big.txt", data}}, zip_test_time);
            hostile_lessons::put_little_endian(counted, counted.lastIndexOf("PK\x05\x06") + at, 2,
                                               10'001);
            QTest::addRow("end record listing 10,001 entries %s",
                          at == 8 ? "on its disk" : "in all")
                << counted << "Damaged archive: it lists more than 10,000 entries";
        }
        QTest::newRow("end record listing 10,001 entries")
            << hostile_lessons::archive_listing(10'001, "big.txt")
            << "Damaged archive: it lists more than 10,000 entries";
        QTest::newRow("ZIP64 end record listing 4 million entries")
            << hostile_lessons::archive_listing(4'000'000, "big.txt")
            << "Damaged archive: it lists more than 10,000 entries";
        QByteArray hidden = ZipArchive::write({{"big.txt", data}}, zip_test_time);
        // The end record is copied, given 60,000 in both counts, and appended. Setting the
        // original's comment length, its last two bytes, to 22 makes the copy its comment. A
        // reader searching backwards for the signature meets the copy first, and the archive must
        // still be refused.
        QByteArray second_record = hidden.mid(hidden.lastIndexOf("PK\x05\x06"));
        hostile_lessons::put_little_endian(second_record, 8, 2, 60'000);
        hostile_lessons::put_little_endian(second_record, 10, 2, 60'000);
        hostile_lessons::put_little_endian(hidden, hidden.size() - 2, 2, 22);
        QTest::newRow("end record listing many entries in the archive's comment")
            << hidden + second_record << "Damaged archive: it lists more than 10,000 entries";
        QTest::newRow("not an archive")
            << QByteArray("plain text, no archive") << "Cannot open the archive: Not a zip archive";
    }
    void untrustworthy_entries_are_refused() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, expected);
        // Each archive goes through all three paths, which must agree on the same refusal text.
        QCOMPARE(failure_text([&] { ZipArchive::read_bytes(archive); }), expected);
        QCOMPARE(failure_text([&] { ZipArchive::entry_data(archive, "big.txt"); }), expected);
        QCOMPARE(failure_text([&] { streamed_entry(archive, "big.txt"); }), expected);
    }

    void an_archive_of_as_many_entries_as_allowed_is_read() {
        std::vector<ZipArchive::Entry> entries;
        // Exactly max_entries one-byte entries must be read, while the rows above refuse 10,001.
        for (quint64 index = 0; index < ZipArchive::max_entries; ++index)
            entries.push_back({QString::number(index), "x"});
        const QByteArray archive = ZipArchive::write(entries, zip_test_time);
        QCOMPARE(ZipArchive::read_bytes(archive).size(), size_t(ZipArchive::max_entries));
    }

    void small_entries_may_compress_well() {
        const QByteArray zeros((1 << 20) - 1, '\0');
        const QByteArray archive = ZipArchive::write({{"zeros", zeros}}, zip_test_time);
        QCOMPARE(ZipArchive::entry_data(archive, "zeros"), zeros);
    }

    void the_entries_together_may_not_expand_past_the_limit() {
        // Each below the compression-ratio floor; together more than 200 MB.
        const QByteArray block((1 << 20) - 1, '\0');
        std::vector<ZipArchive::Entry> entries;
        for (int i = 0; i < 202; ++i)
            entries.push_back({QString("part%1").arg(i), block});
        const QByteArray archive = ZipArchive::write(entries, zip_test_time);
        QCOMPARE(failure_text([&] { ZipArchive::read_bytes(archive); }),
                 "Damaged archive: its entries would expand past 200 MB");
    }

    void a_missing_entry_is_named() {
        const QByteArray archive = ZipArchive::write({{"a.txt", "alpha"}}, zip_test_time);
        // The missing name must appear in the text, from both the whole-archive path and the
        // streaming path.
        QCOMPARE(failure_text([&] { ZipArchive::entry_data(archive, "word/document.xml"); }),
                 "Damaged archive: it has no entry word/document.xml");
        QCOMPARE(failure_text([&] { streamed_entry(archive, "word/document.xml"); }),
                 "Damaged archive: it has no entry word/document.xml");
    }

    void the_exporter_does_not_read_the_templates_record() {
        QTemporaryDir dir;
        const QString template_path = dir.filePath("template.h5p");
        // The template's content/content.json declares 4,294,967,294 bytes, which any read of it
        // would refuse, so a successful export shows that the exporter never reads that record.
        const QByteArray archive = declaring_size("{}", 0xfffffffe, "content/content.json");
        QFile file(template_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
        file.close();
        const QString output = dir.filePath("out.h5p");
        QVERIFY(H5PExporter::_export_h5p(Json::object({{"a", 1}}), template_path, output));
        const auto entries = ZipArchive::read(output);
        // The output holds one entry, the content record built from the given object, byte for
        // byte as content_json makes it.
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].data, H5PExporter::content_json(Json::object({{"a", 1}})));
    }
};

QTEST_MAIN(TestZipArchive)
#include "test_zip_archive.moc"
