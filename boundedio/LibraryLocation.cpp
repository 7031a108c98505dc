#include "LibraryLocation.h"

#include <QFileInfo>

#include <dlfcn.h>

QString LibraryLocation::folder() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&LibraryLocation::folder), &info);
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
}
