/*
 * Builds the path of a shipped data file from the folder of the activities library, choosing
 * between the build's output folder and the installed data folder. With the library in /opt/x/lib
 * and a relative data folder of "../share/x", resource_path("resources/icon.ico") gives
 * /opt/x/share/x/resources/icon.ico.
 */
#include "ResourcePath.h"

#include "BuildFolder.h"
#include "LibraryLocation.h"

#include <QDir>

QString resource_path(const QString& relative_path) {
    const QString library_folder = resource_paths::library_folder();
    const QString folder =
        resource_paths::data_folder(library_folder, BuildFolder::is_output_folder(library_folder),
                                    QStringLiteral(QUORVANE_DATADIR_FROM_LIBRARIES));
    return resource_paths::joined(folder, relative_path);
}

namespace resource_paths {

// Found by this library's own copy of the code, not the program's.
QString library_folder() {
    return LibraryLocation::folder();
}

QString data_folder(const QString& library_folder, bool is_build_output,
                    const QString& data_folder_from_library) {
    if (is_build_output)
        return library_folder;
    // cleanPath folds the ".." steps of the relative data folder into the library folder, as in
    // the example above.
    return QDir::cleanPath(QDir(library_folder).filePath(data_folder_from_library));
}

QString joined(const QString& base, const QString& relative_path) {
    // With an empty base the relative path is returned as given and resolves against the working
    // directory; joined("/a/", "b") and joined("/a", "b") both give "/a/b".
    if (QDir::isAbsolutePath(relative_path) || base.isEmpty())
        return relative_path;
    if (base.endsWith(QLatin1Char('/')))
        return base + relative_path;
    return base + QLatin1Char('/') + relative_path;
}

} // namespace resource_paths
