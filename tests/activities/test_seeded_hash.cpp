#include "CollidingKeys.h"
#include "SeededHash.h"

#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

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
};

QTEST_GUILESS_MAIN(TestSeededHash)
#include "test_seeded_hash.moc"
