/*
 * Gives the backend base address fixed at build time and joins it to paths with exactly one slash.
 */
#include "BackendAddress.h"

QString BackendAddress::base() {
    return QStringLiteral(QUORVANE_BACKEND_URL);
}

QString BackendAddress::join(const QString& base, const QString& path) {
    QString head = base;
    while (head.endsWith(u'/'))
        head.chop(1);
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == u'/')
        ++start;
    return head + u'/' + path.mid(start);
}
