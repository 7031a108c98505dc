#include "LibraryLocation.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

QString LibraryLocation::folder() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&LibraryLocation::folder), &info,
                reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map)
        return QString();
    // The program itself has no name in the loader's list (dladdr would give its argv[0]).
    const QString file = map->l_name[0] == '\0' ? QStringLiteral("/proc/self/exe")
                                                : QString::fromLocal8Bit(map->l_name);
    return QFileInfo(file).canonicalPath();
}
