#include "Launcher.h"

#include "MainWindow.h"
#include "ResourcePath.h"

#include <QApplication>
#include <QDir>

#include <iostream>

#include <dlfcn.h>

QStringList Launcher::library_files() {
    return {QStringLiteral("libactivities.so"), QStringLiteral("libvantorel.so"),
            QStringLiteral("libmorvish.so"), QStringLiteral("libtalvern.so")};
}

// The first failure's text, or the empty text when every library loaded. A
// library that is already loaded is only counted again by the loader, not
// loaded twice. Handles are kept: the libraries stay for the whole run.
QString Launcher::try_loading(const QString& folder) {
    for (const QString& file : library_files()) {
        const QByteArray path = QDir(folder).absoluteFilePath(file).toLocal8Bit();
        if (!dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL))
            return QString::fromLocal8Bit(dlerror());
    }
    return {};
}

bool Launcher::load_libraries(const QString& folder) {
    if (try_loading(folder).isEmpty())
        return true;
    const QString failure = try_loading(folder);
    if (failure.isEmpty())
        return true;
    std::cerr << "Loading the libraries from " << folder.toStdString()
              << " failed twice: " << failure.toStdString() << std::endl;
    return false;
}

void Launcher::set_up() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setOrganizationName(QStringLiteral("SecureKestova"));
    QApplication::setApplicationName(QStringLiteral("MainWindow"));
    std::cout << "🔐 Quorvane Application\n"
              << "🔒 All communications are encrypted with HTTPS" << std::endl;
}

int Launcher::run(int& argc, char** argv) {
    // MainWindow comes from the main-window library, which the program is linked
    // against.
    load_libraries(resource_paths::library_folder());

    QApplication app(argc, argv);
    set_up();
    MainWindow window;
    if (window.sign_in_refused())
        return sign_in_refused_status;
    window.showMaximized();
    return QApplication::exec();
}
