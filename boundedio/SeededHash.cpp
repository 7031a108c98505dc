#include "SeededHash.h"

#include <QByteArrayView>
#include <QHashFunctions>

std::size_t SeededHash::operator()(std::string_view text) const {
    return qHash(QByteArrayView(text.data(), qsizetype(text.size())), QHashSeed::globalSeed());
}
