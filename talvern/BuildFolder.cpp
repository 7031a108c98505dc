#include "BuildFolder.h"

#include "LibraryLocation.h"

#include <QFileInfo>

bool BuildFolder::is_output_folder(const QString& folder) {
    const QString output = QFileInfo(QStringLiteral(QUORVANE_BUILD_OUTPUT_DIR)).canonicalFilePath();
    return !output.isEmpty() && QFileInfo(folder).canonicalFilePath() == output;
}

bool BuildFolder::holds_running_code() {
    return is_output_folder(LibraryLocation::folder());
}

QString BuildFolder::standin_authority_file() {
    return QStringLiteral(QUORVANE_BUILD_CA_FILE);
}
