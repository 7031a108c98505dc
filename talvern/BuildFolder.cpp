#include "BuildFolder.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace {

// The library or program file that holds this code.
QString file_of_this_code() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&BuildFolder::holds_running_code), &info,
                reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        !map)
        return QString();
    // The program itself has no name in the loader's list (dladdr would give its argv[0]).
    if (map->l_name[0] == '\0')
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QString::fromLocal8Bit(map->l_name);
}

} // namespace

bool BuildFolder::is_output_folder(const QString& folder) {
    const QString output = QFileInfo(QStringLiteral(QUORVANE_BUILD_OUTPUT_DIR)).canonicalFilePath();
    return !output.isEmpty() && QFileInfo(folder).canonicalFilePath() == output;
}

bool BuildFolder::holds_running_code() {
    const QString file = file_of_this_code();
    return !file.isEmpty() && is_output_folder(QFileInfo(file).absolutePath());
}

QString BuildFolder::standin_authority_file() {
    return QStringLiteral(QUORVANE_BUILD_CA_FILE);
}
