#pragma once

#include <QString>

// Where the library file that holds this code lies: the program's own library folder, where its
// child programs and modules lie too. Each library that links this code finds its own file, and a
// program that links it the program's file.
class LibraryLocation {
public:
    // Absolute path of the folder that holds the calling library or program, symbolic links
    // resolved; empty when the loader cannot tell.
    static QString folder();
};
