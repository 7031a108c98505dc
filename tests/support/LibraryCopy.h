#pragma once

#include "TestPaths.h"

#include <QFile>
#include <QString>

#include <dlfcn.h>

// A copy of libtalvern.so in a folder of the test's own, loaded beside the library the test is
// linked with: a row sees what the library does when it lies in another folder.
namespace library_copy {

// AddressSanitizer takes a second copy of a library for a breach of the one-definition rule.
#if defined(QUORVANE_ADDRESS_SANITIZER)
inline constexpr bool loads = false;
#else
inline constexpr bool loads = true;
#endif
inline constexpr const char* not_loaded =
    "A second copy of the library is a violation of the one-definition rule to "
    "AddressSanitizer; the optimised build runs this row.";

// The copy in folder, loaded with dlopen's flags; null when it could not be made or loaded, and
// why_not then says why.
inline void* load(const QString& folder, int flags, QString& why_not) {
    const QString copy = folder + "/libtalvern.so";
    if (!QFile::copy(QString(test_paths::output_dir) + "/libtalvern.so", copy)) {
        why_not = "Cannot copy the library to " + copy;
        return nullptr;
    }
    void* const library = ::dlopen(QFile::encodeName(copy).constData(), flags);
    if (!library)
        why_not = QString::fromLocal8Bit(::dlerror());
    return library;
}

} // namespace library_copy
