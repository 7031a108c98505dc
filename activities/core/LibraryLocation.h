#pragma once

#include <QString>

// Where the activities library file itself lies: the program's own library folder.
class LibraryLocation {
public:
    // Absolute path of the folder that holds the activities library, symbolic links resolved.
    static QString folder();
};
