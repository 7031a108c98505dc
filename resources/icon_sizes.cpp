// Writes the logo at the sizes of the desktop's icon theme, as the theme lays them out:
// icon_sizes LOGO THEME_FOLDER NAME SIZE... writes THEME_FOLDER/<size>x<size>/apps/NAME.png.
#include <QDir>
#include <QImage>

#include <iostream>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: icon_sizes LOGO THEME_FOLDER NAME SIZE...\n";
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    if (logo.isNull()) {
        std::cerr << "Cannot read the logo " << argv[1] << '\n';
        return 1;
    }
    for (int index = 4; index < argc; ++index) {
        const int size = QString::fromLatin1(argv[index]).toInt();
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QString file =
            QStringLiteral("%1/%2.png").arg(folder, QString::fromLocal8Bit(argv[3]));
        const QImage icon = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
        if (size <= 0 || !QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::cerr << "Cannot write the icon " << file.toStdString() << '\n';
            return 1;
        }
    }
    return 0;
}
