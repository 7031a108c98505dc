#include "ResourcePath.h"

#include "LibraryLocation.h"

#include <QDir>
#include <QFileInfo>

QString resource_path(const QString& relative_path) {
    const QString folder = resource_paths::data_folder(LibraryLocation::folder(),
                                                       QStringLiteral(QUORVANE_INSTALL_LIBDIR),
                                                       QStringLiteral(QUORVANE_INSTALL_DATADIR));
    return resource_paths::joined(folder, relative_path);
}

namespace resource_paths {

QString data_folder(const QString& library_folder, const QString& installed_library_folder,
                    const QString& installed_data_folder) {
    // Both sides with symbolic links resolved, so /usr/lib64 -> /usr/lib style links still match.
    const QString installed = QFileInfo(installed_library_folder).canonicalFilePath();
    const QString library = QFileInfo(library_folder).canonicalFilePath();
    if (!installed.isEmpty() && installed == library)
        return installed_data_folder;
    return library_folder;
}

QString joined(const QString& base, const QString& relative_path) {
    if (QDir::isAbsolutePath(relative_path) || base.isEmpty())
        return relative_path;
    if (base.endsWith(QLatin1Char('/')))
        return base + relative_path;
    return base + QLatin1Char('/') + relative_path;
}

} // namespace resource_paths
