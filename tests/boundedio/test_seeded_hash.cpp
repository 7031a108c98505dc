#include "ChildrenOfTest.h"
#include "CollidingKeys.h"
#include "SeededHash.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Given this and a text, the program prints the text's hash and ends.
const char* const print_option = "--print-hash";

// The hash of text in a process of this program of its own, started with environment; none when
// it printed none.
std::optional<std::size_t> hash_in_another_process(const QString& text,
                                                   const QProcessEnvironment& environment) {
    QProcess process;
    children_of_test::tie(process);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {print_option, text});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    bool number = false;
    const std::size_t hash = process.readAllStandardOutput().trimmed().toULongLong(&number);
    return number ? std::optional(hash) : std::nullopt;
}

} // namespace

class TestSeededHash : public QObject {
    Q_OBJECT

private slots:
    // Keys made to share one std::hash, as a sender who reads its code makes them, get as many
    // hashes as there are keys: the seed is not the sender's to know.
    void keys_sharing_the_unseeded_hash_are_spread() {
        const std::vector<std::string> keys = colliding_keys::make(2'000);
        std::set<std::size_t> unseeded;
        std::set<std::size_t> seeded;
        for (const std::string& key : keys) {
            unseeded.insert(std::hash<std::string>{}(key));
            seeded.insert(SeededHash{}(key));
        }
        QCOMPARE(unseeded.size(), std::size_t(1));
        QCOMPARE(seeded.size(), keys.size());
    }

    // Each process draws a seed of its own, whatever its environment says: QT_HASH_SEED, which
    // fixes Qt's own seed, fixes nothing here.
    void each_process_hashes_with_a_seed_of_its_own_data() {
        QTest::addColumn<bool>("qt_seed_fixed");
        QTest::newRow("QT_HASH_SEED=0") << true;
        QTest::newRow("no QT_HASH_SEED") << false;
    }
    void each_process_hashes_with_a_seed_of_its_own() {
        QFETCH(bool, qt_seed_fixed);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_HASH_SEED");
        if (qt_seed_fixed)
            environment.insert("QT_HASH_SEED", "0");
        const QString text = "the same text";
        const std::optional<std::size_t> first = hash_in_another_process(text, environment);
        const std::optional<std::size_t> second = hash_in_another_process(text, environment);
        QVERIFY(first && second);
        const std::set<std::size_t> hashes{*first, *second, SeededHash{}(text.toStdString())};
        QCOMPARE(hashes.size(), std::size_t(3));
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == print_option) {
        std::printf("%zu\n", SeededHash{}(argv[2]));
        return 0;
    }
    TestSeededHash test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_seeded_hash.moc"
