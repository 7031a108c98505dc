#pragma once

#include <QString>

// The build's output folder, where the program, its libraries and its data files lie together
// until they are installed. The build marks it with a link to the stand-in's certificate
// authority beside its programs, which the install leaves out: only code that runs from there
// may use other files of its build, as a build folder, once left behind, is no place an
// installed program can trust. Nothing of the build's own path is compiled in.
class BuildFolder {
public:
    BuildFolder() = delete;

    // Whether folder holds the build's link, dangling or not.
    static bool is_output_folder(const QString& folder);
    // Whether the file that holds the running code (a library or a program of the build) lies
    // in a build's output folder; false wherever else it was copied or installed.
    static bool holds_running_code();
    // The link to the stand-in's certificate authority, which the build makes, beside the
    // running code.
    static QString standin_authority_file();
};
