#pragma once

#include "FileDescriptor.h"

#include <QString>

// The stand-in's data, kept readable by its owner only and never reached through a symbolic link:
// a link planted where the stand-in keeps its files neither receives its data nor has its target's
// mode changed. Failures throw std::runtime_error with a text that names the path.
class PrivatePaths {
public:
    PrivatePaths() = delete;

    // The folder, created readable by its owner only when missing. An existing one must belong
    // to the user and be writable by the user alone, so that nobody else can put a link into it.
    static void make_folder(const QString& path);
    // The folder inside a private one, created when missing and made readable by its owner only;
    // returns a descriptor of it.
    static FileDescriptor open_folder(const QString& path);
    // The file, created when missing, made readable and writable by its owner only.
    static void make_file(const QString& path);
    // Throws when a symbolic link stands at path.
    static void refuse_link(const QString& path);
};
