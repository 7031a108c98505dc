#pragma once

#include <QString>

// The account backend's base address and the addresses below it.
class BackendAddress {
public:
    BackendAddress() = delete;

    // The base address the program was built with.
    static QString base();
    // The base and the path joined by exactly one "/", whatever slashes either side brings.
    static QString join(const QString& base, const QString& path);
};
