#include "BoundedJson.h"
#include "ChildrenOfTest.h"
#include "CollidingKeys.h"
#include "HostileJson.h"
#include "NestedJson.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(std::string)

namespace {

// [1,1,...]: an array and count - 1 numbers, count values in all.
std::string values_in_all(int count) {
    std::string text = "[";
    for (int i = 1; i < count; ++i)
        text += i == 1 ? "1" : ",1";
    return text + "]";
}

// An object of members keys, each written twice: first 0, then its number.
std::string every_key_twice(int members) {
    std::string text = "{";
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < members; ++i)
            text += (text.size() > 1 ? ",\"k" : "\"k") + std::to_string(i) +
                    "\":" + (round == 0 ? "0" : std::to_string(i));
    return text + "}";
}

std::string failure_of(const std::string& text, bool bounded) {
    try {
        if (bounded) {
            (void)BoundedJson::parse(text);
        } else {
            // g++ keeps the library's warn_unused_result through a cast to void.
            [[maybe_unused]] const Json parsed = Json::parse(text);
        }
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}

// The processor time this thread spends on work: what other processes take is not counted.
template <class Work> double thread_cpu_ms(Work work) {
    const auto now_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    const double start = now_ms();
    work();
    return now_ms() - start;
}

// The bucket counts that a hash table, such as an object's index, has last as it grows to count
// entries: the one before the last growth, and its own.
std::pair<std::size_t, std::size_t> last_bucket_counts(std::size_t count) {
    std::unordered_set<std::size_t> table;
    std::size_t previous = 0;
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::size_t before = table.bucket_count();
        table.insert(entry);
        if (table.bucket_count() != before)
            previous = before;
    }
    return {previous, table.bucket_count()};
}

// Runs function of this test in a process of its own with Qt's seed fixed at 0; as
// status_of_own_function.
int exit_with_qt_seed_zero(const char* function) {
    return children_of_test::status_of_own_function(function, "QT_HASH_SEED", "0");
}

} // namespace

class TestBoundedJson : public QObject {
    Q_OBJECT

private slots:
    // The same value, members in the same order, as a plain parse; a repeated key keeps its first
    // place and takes its last value, in small objects and in objects large enough for an index.
    void values_are_those_of_a_plain_parse_data() {
        QTest::addColumn<std::string>("text");
        QTest::newRow("scalars") << std::string(R"([null,true,false,-1,2,3.5e2,"t\u00e9\n"])");
        QTest::newRow("nested") << std::string(R"({"a":{"b":[1,{"c":[]}]},"d":{}})");
        QTest::newRow("repeated key") << std::string(R"({"a":1,"b":2,"a":3})");
        QTest::newRow("repeated key of another kind")
            << std::string(R"({"a":{"x":1},"b":0,"a":[2,{"a":1,"a":2}]})");
        QTest::newRow("16 keys, each twice") << every_key_twice(16);
        QTest::newRow("500 keys, each twice") << every_key_twice(500);
        QTest::newRow("repeats past the index's start")
            << std::string(R"({"k3":"first",)") + every_key_twice(40).substr(1);
        QTest::newRow("empty key and a key of NUL") << std::string(R"({"":1,"\u0000":2,"":3})");
        QTest::newRow("a top-level text") << std::string(R"("just text")");
    }
    void values_are_those_of_a_plain_parse() {
        QFETCH(std::string, text);
        QCOMPARE(BoundedJson::parse(text).dump(), Json::parse(text).dump());
    }

    // What is not JSON fails with the plain parse's own message.
    void malformed_text_fails_as_in_a_plain_parse_data() {
        QTest::addColumn<std::string>("text");
        QTest::newRow("empty") << std::string();
        QTest::newRow("cut short") << std::string(R"({"a":[1,2)");
        QTest::newRow("text after the value") << std::string(R"({"a":1} x)");
        QTest::newRow("key without value") << std::string(R"({"a"})");
        QTest::newRow("not UTF-8") << std::string("[\"\xc3\x28\"]");
        QTest::newRow("number beyond a double") << std::string("[1E400]");
    }
    void malformed_text_fails_as_in_a_plain_parse() {
        QFETCH(std::string, text);
        const std::string expected = failure_of(text, false);
        QVERIFY(!expected.empty());
        QCOMPARE(failure_of(text, true), expected);
        QVERIFY(BoundedJson::parse_or_discarded(text).is_discarded());
    }

    void the_depth_bound_holds() {
        QCOMPARE(BoundedJson::parse(nested_json(BoundedJson::largest_depth)).dump(),
                 nested_json(BoundedJson::largest_depth));
        try {
            (void)BoundedJson::parse(nested_json(BoundedJson::largest_depth + 1));
            QFAIL("a container past the bound was opened");
        } catch (const BoundedJson::TooDeep& refusal) {
            QCOMPARE(refusal.what(), "JSON nested deeper than 64 levels");
        }
        QVERIFY(BoundedJson::parse_or_discarded(nested_arrays(hostile_depth)).is_discarded());
    }

    // Every value costs memory and time, "{}" as much as a long text: a text of more values than
    // any reply, request or answer holds is refused before it is built whole.
    void the_values_bound_holds() {
        const Json largest = BoundedJson::parse(values_in_all(BoundedJson::largest_values));
        QCOMPARE(int(largest.size()), BoundedJson::largest_values - 1);
        try {
            (void)BoundedJson::parse(values_in_all(BoundedJson::largest_values + 1));
            QFAIL("a value past the bound was built");
        } catch (const BoundedJson::TooManyValues& refusal) {
            QCOMPARE(refusal.what(), "JSON holding more than 20000 values");
        }
        QVERIFY(BoundedJson::parse_or_discarded(
                    hostile_json::empty_questions(std::size_t(BoundedJson::largest_values)))
                    .is_discarded());
    }

    // Keys found through the index: all of them, in their order.
    void an_object_of_many_keys_keeps_them_all_in_order() {
        const int keys = BoundedJson::largest_values - 1;
        const Json object = BoundedJson::parse(hostile_json::distinct_keys(std::size_t(keys)));
        QCOMPARE(int(object.size()), keys);
        QCOMPARE(object.begin().key(), std::string("k0"));
        QCOMPARE((--object.end()).key(), "k" + std::to_string(keys - 1));
    }

    // Keys that all share one hash under std::hash, which anyone can work out, cost no more than
    // a plain parse of the same text: under a shared hash each key would search all the others.
    // The fault costs over a hundred times the plain parse.
    void keys_sharing_a_hash_cost_what_a_plain_parse_costs() {
        const std::size_t count = BoundedJson::largest_values - 1;
        const std::vector<std::string> keys = colliding_keys::make(count);
        QCOMPARE(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
        const std::size_t shared = std::hash<std::string>{}(keys.front());
        QVERIFY(std::all_of(keys.begin(), keys.end(), [shared](const std::string& key) {
            return std::hash<std::string>{}(key) == shared;
        }));
        verify_costs_what_a_plain_parse_costs(colliding_keys::object_of(keys), keys.size());
    }

    // QT_HASH_SEED=0 in the environment fixes Qt's own seed, under which anyone can choose keys
    // that share one bucket of the index; in a process started so (this test runs itself), they
    // still cost what a plain parse costs. The fault costs a hundred times the plain parse.
    void keys_sharing_a_bucket_under_a_fixed_qt_seed_cost_what_a_plain_parse_costs() {
        if (qEnvironmentVariable("QT_HASH_SEED") != "0") {
            QCOMPARE(exit_with_qt_seed_zero(QTest::currentTestFunction()), 0);
            return;
        }
        QCOMPARE(QHashSeed::globalSeed(), QHashSeed(0));
        const std::size_t count = BoundedJson::largest_values - 1;
        const std::pair<std::size_t, std::size_t> buckets = last_bucket_counts(count);
        const std::vector<std::string> keys = colliding_keys::sharing_a_bucket_under_qt_seed_zero(
            count, buckets.first * buckets.second);
        QCOMPARE(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
        QVERIFY(std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
            const std::size_t hash = qHash(QByteArrayView(key.data(), qsizetype(key.size())), 0);
            return hash % buckets.first == 0 && hash % buckets.second == 0;
        }));
        verify_costs_what_a_plain_parse_costs(colliding_keys::object_of(keys), keys.size());
    }

private:
    // The bounded parse of text costs under ten times a plain parse of it. Each parse is timed by
    // this thread's processor time, the least of three runs taken in turn, so a busy machine slows
    // both alike.
    static void verify_costs_what_a_plain_parse_costs(const std::string& text,
                                                      std::size_t members) {
        double bounded_ms = std::numeric_limits<double>::infinity();
        double plain_ms = bounded_ms;
        std::size_t bounded_members = 0;
        std::size_t plain_members = 0;
        for (int run = 0; run < 3; ++run) {
            bounded_ms =
                std::min(bounded_ms,
                         thread_cpu_ms([&] { bounded_members = BoundedJson::parse(text).size(); }));
            plain_ms = std::min(plain_ms, thread_cpu_ms([&] {
                                    plain_members = nlohmann::json::parse(text).size();
                                }));
        }
        QCOMPARE(bounded_members, members);
        QCOMPARE(plain_members, members);
        QVERIFY2(bounded_ms < 10 * plain_ms,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(bounded_ms).arg(plain_ms)));
    }
};

QTEST_GUILESS_MAIN(TestBoundedJson)
#include "test_bounded_json.moc"
