#pragma once

#include <QString>

// The build's output folder, where the program, its libraries and its data files lie together
// until they are installed. Only code that runs from there may use other files of its build: a
// build folder, once left behind, is no place an installed program can trust.
class BuildFolder {
public:
    BuildFolder() = delete;

    // Whether folder, symbolic links resolved, is the build's output folder.
    static bool is_output_folder(const QString& folder);
    // Whether the file that holds the running code (a library or a program of the build) lies
    // in the build's output folder; false wherever else it was copied or installed.
    static bool holds_running_code();
    // The stand-in's certificate authority, which the build makes.
    static QString standin_authority_file();
};
