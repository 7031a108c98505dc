#pragma once

#include <QString>
#include <QStringList>

// Starts the program: makes sure the system's libraries are loaded, sets up the
// Qt application and runs the main window until it closes.
class Launcher {
public:
    Launcher() = delete;

    // Exit status when the sign-in at start was closed without signing in.
    static constexpr int sign_in_refused_status = 1;

    // File names of the libraries loaded at start, in loading order.
    static QStringList library_files();
    // Loads every library from folder by absolute path, never through the
    // loader's search path. The first failure starts one more attempt at all of
    // them; a second failure writes its trace to standard error and nothing more.
    // Returns whether all were loaded.
    static bool load_libraries(const QString& folder);
    // The application's style, names and start-up lines, once the application exists.
    static void set_up();
    // The whole start-up; the status the process ends with.
    static int run(int& argc, char** argv);

private:
    static QString try_loading(const QString& folder);
};
