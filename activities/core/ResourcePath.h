#pragma once

#include <QString>

// Absolute path of a data file that ships with the program, such as "resources/icon.ico". In the
// build's output folder the files lie beside the activities library; once installed, in the data
// folder at its place relative to the installed library, wherever the install was put. Whether
// the file exists is not tested and the path is not normalised.
QString resource_path(const QString& relative_path);

namespace resource_paths {

// The folder of the activities library, where the program's other libraries and the programs
// it runs lie too: beside the program in the build, the program's own library folder once
// installed.
QString library_folder();

// The folder of the program's data files for an activities library lying in library_folder:
// library_folder itself when it is the build's output folder (is_build_output), else
// data_folder_from_library taken from library_folder, normalised.
QString data_folder(const QString& library_folder, bool is_build_output,
                    const QString& data_folder_from_library);

// base and relative_path with one separator between them; an absolute relative_path is kept.
QString joined(const QString& base, const QString& relative_path);

} // namespace resource_paths
