/*
 * Tells whether the running code lies in a build's output folder by looking, in
 * LibraryLocation::folder(), for the build's authority link as a symbolic link.
 */
#include "BuildFolder.h"

#include "LibraryLocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString authority_link_in(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(QUORVANE_BUILD_AUTHORITY_LINK));
}

} // namespace

bool BuildFolder::is_output_folder(const QString& folder) {
    return QFileInfo(authority_link_in(folder)).isSymLink();
}

bool BuildFolder::holds_running_code() {
    return is_output_folder(LibraryLocation::folder());
}

QString BuildFolder::standin_authority_file() {
    return authority_link_in(LibraryLocation::folder());
}
