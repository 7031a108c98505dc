/*
 * Checks DeviceReader's bounded reads over in-memory devices: seekable buffers that know their
 * size, and streams that report none. read_all must return every byte up to a given limit and
 * refuse one byte more. read_steps must hand its callback pieces of at most 1 MB. A file whose
 * reported size is larger than what it yields must be refused. check_size and read_all must refuse
 * a file larger than 200 MB by its size, and sparse temporary files give those sizes without
 * writing them.
 */
#include "DeviceReader.h"
#include "FailingDevice.h"
#include "FailureText.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Bytes behind a device of either kind: a buffer knows its size, a stream does not.
std::unique_ptr<QIODevice> device_over(const QByteArray& bytes, bool sequential) {
    // The FailingDevice takes the stream branch, so read_all cannot learn the length beforehand
    // and has to find the end by reading.
    if (sequential)
        return std::make_unique<FailingDevice>(bytes, bytes.size() + 1, "never");
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    // The buffer is opened only after its data is set, so reads start at the first of the given
    // bytes.
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// A file of known size that ends sooner, as one cut short while it is read.
class ShrinkingFile : public QBuffer {
public:
    ShrinkingFile(const QByteArray& bytes, qint64 size_at_open)
        : size_at_open_(size_at_open) {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // Reports the size given at construction instead of the buffer's, so a reader that trusts it
    // expects more bytes than arrive; for example, 5001 reported over 5000 bytes leaves the read
    // one byte short.
    qint64 size() const override { return size_at_open_; }

private:
    qint64 size_at_open_;
};

} // namespace

class TestDeviceReader : public QObject {
    Q_OBJECT

private slots:
    void reads_up_to_the_limit_data() {
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("refused");
        for (const bool sequential : {false, true}) {
            const char* kind = sequential ? "stream" : "buffer";
            // 3 << 20 is 3,145,728 bytes, the same limit the test passes to read_all; the rows
            // cover nothing, exactly the limit, and 3,145,729 bytes.
            const int limit = 3 << 20;
            QTest::addRow("%s empty", kind) << sequential << 0 << false;
            QTest::addRow("%s several steps", kind) << sequential << limit << false;
            QTest::addRow("%s one byte past the limit", kind) << sequential << limit + 1 << true;
        }
    }
    void reads_up_to_the_limit() {
        QFETCH(bool, sequential);
        QFETCH(int, size);
        QFETCH(bool, refused);
        QByteArray bytes(size, 'x');
        // The last byte differs, so a read that drops or misplaces the final byte fails the
        // comparison; the guard keeps an empty array from being indexed at -1.
        if (size > 0)
            bytes[size - 1] = 'y';
        const auto device = device_over(bytes, sequential);
        if (refused) {
            // Past the limit the read must throw rather than return a truncated array.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, DeviceReader::read_all(*device, 3 << 20));
            return;
        }
        QCOMPARE(DeviceReader::read_all(*device, 3 << 20), bytes);
    }

    void a_file_that_shrinks_is_refused_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("size_at_open");
        QTest::newRow("one byte short") << 5000 << 5001;
        QTest::newRow("cut after several steps") << (3 << 20) << (4 << 20);
        QTest::newRow("emptied") << 0 << 100;
    }
    void a_file_that_shrinks_is_refused() {
        QFETCH(int, size);
        QFETCH(int, size_at_open);
        ShrinkingFile shrinking(QByteArray(size, 'x'), size_at_open);
        QIODevice& file = shrinking;
        QCOMPARE(failure_text([&] { DeviceReader::read_all(file); }),
                 "The file became shorter while it was read");
    }

    // Read in steps of a fixed size, so no buffer grows with the input.
    void hands_on_steps_of_at_most_1_mb_data() {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("buffer") << false;
        QTest::newRow("stream") << true;
    }
    void hands_on_steps_of_at_most_1_mb() {
        QFETCH(bool, sequential);
        // 3 MB of input: with steps capped at 1,048,576 bytes it arrives in at least three pieces,
        // and the largest must equal the cap, so full steps are handed on whenever the data
        // allows.
        const auto device = device_over(QByteArray(3 << 20, 'x'), sequential);
        qsizetype largest = 0;
        qint64 total = 0;
        DeviceReader::read_steps(*device, [&](QByteArrayView step) {
            largest = std::max(largest, step.size());
            total += step.size();
            return true;
        });
        QCOMPARE(largest, qsizetype(1) << 20);
        QCOMPARE(total, 3 << 20);
    }

    // Sparse files: their size is known without writing it.
    void the_size_bound_is_200_mb_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200 MB") << (qint64(200) << 20) << "no failure";
        QTest::newRow("one byte more")
            << (qint64(200) << 20) + 1 << "The file is larger than 200 MB";
    }
    void the_size_bound_is_200_mb() {
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        QTemporaryFile file;
        QVERIFY(file.open());
        // resize extends the file without writing data, giving exactly 209,715,200 or 209,715,201
        // bytes at little cost.
        QVERIFY(file.resize(size));
        // The in-bound row expects the text "no failure", so check_size must not throw at exactly
        // 200 MB.
        QCOMPARE(failure_text([&] { DeviceReader::check_size(file); }), expected);
    }

    void a_file_over_200_mb_is_refused_by_its_size() {
        QTemporaryFile file;
        QVERIFY(file.open());
        // One byte over max_file_bytes: the expected text is the size refusal, not a failure from
        // reading the data.
        QVERIFY(file.resize(DeviceReader::max_file_bytes + 1));
        QCOMPARE(failure_text([&] { DeviceReader::read_all(file); }),
                 "The file is larger than 200 MB");
    }
};

QTEST_MAIN(TestDeviceReader)
#include "test_device_reader.moc"
