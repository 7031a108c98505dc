#include "LessonDigest.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Low bits of an unseeded FNV-1a state depend only on its low bits and the bytes hashed: a table
// indexed by them puts in one bucket every word built from blocks that agree on those bits.
constexpr std::uint64_t fnv_start = 14695981039346656037ull;
constexpr std::uint64_t fnv_low_bits = (std::uint64_t(1) << 20) - 1;

std::uint64_t fnv_after(std::uint64_t state, const std::string& bytes) {
    for (const char c : bytes)
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return state;
}

// Two four-letter blocks that take state to the same low bits, and those bits.
struct BlockPair {
    std::string first;
    std::string second;
    std::uint64_t low_state;
};

BlockPair colliding_blocks(std::uint64_t low_state) {
    std::map<std::uint64_t, std::string> seen;
    std::string block = "aaaa";
    for (;;) {
        const std::uint64_t after = fnv_after(low_state, block) & fnv_low_bits;
        if (const auto [at, added] = seen.emplace(after, block); !added)
            return {at->second, block, after};
        // The next block in alphabetical order.
        for (size_t i = block.size(); i-- > 0 && ++block[i] > 'z';)
            block[i] = 'a';
    }
}

// 2^blocks distinct words of 4 * blocks letters that all share the low bits of their FNV-1a hash.
std::vector<std::string> colliding_words(int blocks) {
    std::vector<std::string> words{""};
    std::uint64_t low_state = fnv_start & fnv_low_bits;
    for (int i = 0; i < blocks; ++i) {
        const BlockPair pair = colliding_blocks(low_state);
        std::vector<std::string> longer;
        for (const std::string& word : words) {
            longer.push_back(word + pair.first);
            longer.push_back(word + pair.second);
        }
        words = std::move(longer);
        low_state = pair.low_state;
    }
    return words;
}

std::vector<std::string> random_words(size_t count, size_t length) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> words(count);
    for (std::string& word : words)
        for (size_t i = 0; i < length; ++i)
            word.push_back(static_cast<char>(letter(random)));
    return words;
}

std::string sentences_of(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text.append(word).append(". ");
    return text;
}

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The least processor time of a few digests of text, so that a busy machine adds little.
double digest_seconds(const std::string& text) {
    double least = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = thread_seconds();
        const LessonDigest digest(text);
        least = std::min(least, thread_seconds() - start);
    }
    return least;
}

} // namespace

class TestLessonDigest : public QObject {
    Q_OBJECT

private slots:
    // Words chosen to collide in a hash anyone can compute cost about what random words of the
    // same size cost.
    void chosen_words_cost_what_random_words_cost() {
        const std::vector<std::string> colliding = colliding_words(14);
        const std::string chosen = sentences_of(colliding);
        const std::string plain = sentences_of(random_words(colliding.size(), colliding[0].size()));
        QCOMPARE(chosen.size(), plain.size());
        QCOMPARE(LessonDigest(chosen).word_count(), colliding.size());
        const double chosen_seconds = digest_seconds(chosen);
        const double plain_seconds = digest_seconds(plain);
        QVERIFY2(chosen_seconds <= 3 * plain_seconds + 0.005,
                 qPrintable(QString("chosen words %1 s, random words %2 s")
                                .arg(chosen_seconds)
                                .arg(plain_seconds)));
    }

    void salient_words_rank_by_count_data() {
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("words differing in case are one word")
            << "Gamma rays. gamma beams. GAMMA waves. Delta rays."
            << QStringList{"Gamma", "rays", "beams", "waves", "Delta"};
        QTest::newRow("a word first met in lower case keeps that spelling")
            << "Delta gamma. Gamma rays. GAMMA rays." << QStringList{"gamma", "rays", "Delta"};
        QTest::newRow("numbers are no words, words with digits are")
            << "In 1999 and 2024 the abc1 orbit. 2024 spins."
            << QStringList{"abc1", "orbit", "spins"};
        QTest::newRow("words of up to 64 bytes")
            << QString(64, u'a') + " " + QString(65, u'b') + " orbit."
            << QStringList{QString(64, u'a'), "orbit"};
        QTest::newRow("the most frequent first, ties in order of appearance")
            << "Alpha beta. Beta gamma. Gamma beta." << QStringList{"beta", "gamma", "Alpha"};
        QTest::newRow("common words and short words left out")
            << "Which atoms have mass? These atoms have some mass, which they keep."
            << QStringList{"atoms", "mass", "keep"};
    }

    void salient_words_rank_by_count() {
        QFETCH(QString, lesson);
        QFETCH(QStringList, words);
        const std::string text = lesson.toStdString();
        const LessonDigest digest(text);
        QStringList ranked;
        for (size_t i = 0; i < digest.word_count(); ++i)
            ranked << QString::fromStdString(std::string(digest.word(i)));
        QCOMPARE(ranked, words);
    }

    // Every spelling of a word counts toward it, but it is quoted only from sentences that hold
    // it as first written.
    void a_word_is_quoted_only_as_first_written() {
        const std::string text = "Gamma rays. gamma beams. GAMMA waves. Gamma stays.";
        const LessonDigest digest(text);
        QCOMPARE(digest.word(0), "Gamma");
        const size_t words = digest.word_count();
        QCOMPARE(digest.appearance(0)->sentence, "Gamma rays.");
        QCOMPARE(digest.appearance(words)->sentence, "Gamma stays.");
        QCOMPARE(digest.appearance(2 * words)->sentence, "Gamma rays.");
    }

    // A lesson taken from a longer text ends where it ends: a byte after it is no part of its
    // last word, and its last sentence is kept, here the only one, which has no salient word.
    void a_lesson_ends_with_its_text() {
        const std::string text = "In 19999";
        const LessonDigest digest(std::string_view(text).substr(0, text.size() - 1));
        QCOMPARE(digest.word(0), "lesson");
        QCOMPARE(digest.appearance(0), std::nullopt);
    }

    // Words met after hundreds of others are counted once each, and quoted from their own
    // sentences in their order.
    void late_words_keep_their_counts_and_sentences() {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "Alpha rises. ";
        for (int i = 0; i < 250; ++i)
            text += "Omega sets. ";
        text += "Gamma stands here. Gamma again.";
        const LessonDigest digest(text);
        QStringList ranked;
        for (size_t i = 0; i < digest.word_count(); ++i)
            ranked << QString::fromStdString(std::string(digest.word(i)));
        QCOMPARE(ranked, (QStringList{"Omega", "sets", "Alpha", "rises", "Gamma", "stands"}));
        const auto first = digest.appearance(4);
        const auto second = digest.appearance(4 + digest.word_count());
        const auto stands = digest.appearance(5);
        QVERIFY(first && second && stands);
        QCOMPARE(first->sentence, "Gamma stands here.");
        QCOMPARE(second->sentence, "Gamma again.");
        QCOMPARE(stands->sentence, "Gamma stands here.");
        QCOMPARE(stands->at, size_t(6));
    }
};

QTEST_GUILESS_MAIN(TestLessonDigest)
#include "test_lesson_digest.moc"
