#include "SeededHash.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QRandomGenerator>

namespace {

// Drawn once, from the system's random source: Qt's own global seed is fixed by QT_HASH_SEED in
// the environment, which anyone who starts the process may set.
std::size_t process_seed() {
    static const std::size_t seed = std::size_t(QRandomGenerator::system()->generate64());
    return seed;
}

} // namespace

std::size_t SeededHash::operator()(std::string_view text) const {
    return qHash(QByteArrayView(text.data(), qsizetype(text.size())), process_seed());
}
