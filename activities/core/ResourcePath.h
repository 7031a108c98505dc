#pragma once

#include <QString>

// Absolute path of a data file that ships with the program, such as "resources/icon.ico". From
// the build tree the files lie beside the activities library; once installed, in the installed
// data folder. Whether the file exists is not tested and the path is not normalised.
QString resource_path(const QString& relative_path);

namespace resource_paths {

// The folder of the program's data files for an activities library lying in library_folder:
// installed_data_folder when that is installed_library_folder, else library_folder itself.
QString data_folder(const QString& library_folder, const QString& installed_library_folder,
                    const QString& installed_data_folder);

// base and relative_path with one separator between them; an absolute relative_path is kept.
QString joined(const QString& base, const QString& relative_path);

} // namespace resource_paths
