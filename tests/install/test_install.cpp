#include "ChildrenOfTest.h"
#include "ResourcePath.h"
#include "TrustedTls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include <zip.h>

namespace {

// The prefix given at install time, unlike the one the build was configured with.
const QString prefix = QStringLiteral("/usr");
const QString private_folder = prefix + "/" QUORVANE_TEST_INSTALL_LIBDIR "/quorvane";
const char* probe_argument = "--installed-probe";

// Run as a copy of this test in the install's private folder, where the program's libraries are:
// what the installed libraries find.
int installed_probe() {
    std::cout << "resource: " << resource_path("resources/icon.ico").toStdString() << '\n';
    std::cout << "extra authority: " << default_extra_ca_file().toStdString() << '\n';
    return 0;
}

// Members of a template package as the packer finds them, of one time and mode.
const QDateTime member_time(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
const QFile::Permissions member_mode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

QString
output_of(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    children_of_test::tie(process);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("failed: %1 %2\n%3")
            .arg(program, arguments.join(' '), QString::fromUtf8(process.readAll()));
    return QString::fromUtf8(process.readAll());
}

// What the template packer makes of two members written with time and mode, run in time_zone;
// empty when it failed.
QByteArray packed(const QDateTime& time, QFile::Permissions mode, const QString& time_zone) {
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkdir("content"))
        return {};
    for (const auto& [name, text] : {std::pair{"h5p.json", R"({"title":"Crossword"})"},
                                     std::pair{"content/content.json", R"({"words":[]})"}}) {
        QFile member(folder.filePath(name));
        // Written out before its time is set, which a later write would change.
        if (!member.open(QIODevice::WriteOnly) || member.write(text) < 0 || !member.flush() ||
            !member.setFileTime(time, QFileDevice::FileModificationTime) ||
            !member.setPermissions(mode))
            return {};
    }
    QProcess packer;
    packer.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TZ", time_zone);
    packer.setProcessEnvironment(environment);
    const QString package = folder.filePath("package.h5p");
    packer.start(QUORVANE_TEST_TEMPLATE_PACKER, {package, "h5p.json", "content/content.json"});
    if (!packer.waitForFinished(30000) || packer.exitStatus() != QProcess::NormalExit ||
        packer.exitCode() != 0)
        return {};
    QFile result(package);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

} // namespace

// What `cmake --install` of the build puts where, as a packager installs it: into a staging
// folder (DESTDIR) under a prefix of its own.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(staging_.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DESTDIR", staging_.path());
        const QString output =
            output_of(QUORVANE_TEST_CMAKE,
                      {"--install", QUORVANE_TEST_BUILD_DIR, "--prefix", prefix}, environment);
        QVERIFY2(!output.startsWith("failed"), qPrintable(output));
        QDirIterator files(staging_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            installed_ << files.next().mid(staging_.path().size());
        installed_.sort();
    }

    // Every file follows the prefix given at install time, none the one configured.
    void everything_lies_under_the_prefix() {
        const QStringList folders{prefix + "/bin/", private_folder + "/",
                                  prefix + "/share/quorvane/", prefix + "/share/applications/",
                                  prefix + "/share/icons/"};
        for (const QString& file : installed_)
            QVERIFY2(
                std::any_of(folders.begin(), folders.end(),
                            [&file](const QString& folder) { return file.startsWith(folder); }),
                qPrintable(file));
    }

    void the_install_leaves_the_standin_out() {
        QVERIFY(installed_.contains(prefix + "/bin/quorvane"));
        QVERIFY(installed_.filter("quorvane-standin").isEmpty());
    }

    // The libraries and the lesson reader go into the program's own folder, none into the public
    // library folder, where their names could clash with another package's.
    void private_parts_lie_in_the_program_folder() {
        for (const char* part :
             {"libactivities.so", "libmorvish.so", "libtalvern.so", "libvantorel.so",
              "liblessonreaders.so", "liblessonpdfreader.so", "quorvane-lesson-reader"})
            QVERIFY2(installed_.contains(private_folder + "/" + part), part);
        const QString public_folder = QFileInfo(private_folder).path() + "/";
        for (const QString& file : installed_)
            QVERIFY2(!file.startsWith(public_folder) || file.startsWith(private_folder + "/"),
                     qPrintable(file));
    }

    // The installed program finds its libraries in its own folder.
    void the_program_loads_its_libraries_from_its_folder() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
        environment.remove("LD_LIBRARY_PATH");
        const QString loaded =
            output_of(staging_.path() + prefix + "/bin/quorvane", {}, environment);
        const QString folder = QFileInfo(staging_.path() + private_folder).canonicalFilePath();
        for (const char* library : {"libactivities.so", "libvantorel.so", "libmorvish.so"}) {
            const QRegularExpression found(QStringLiteral("\\s%1 => (\\S+)").arg(library));
            const QString path = found.match(loaded).captured(1);
            QVERIFY2(!path.isEmpty(), qPrintable(loaded));
            QCOMPARE(QFileInfo(path).canonicalFilePath(), folder + "/" + library);
        }
    }

    // The installed libraries find the data files where the install put them, and trust no
    // certificate authority of the build.
    void installed_libraries_find_their_data_and_no_build_file() {
        const QString probe = staging_.path() + private_folder + "/install-probe";
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), probe));
        const QStringList lines = output_of(probe, {probe_argument}).split('\n');
        const QString data_folder =
            QFileInfo(staging_.path() + prefix + "/share/quorvane").canonicalFilePath();
        QVERIFY2(!data_folder.isEmpty(), qPrintable(installed_.join('\n')));
        QVERIFY2(lines.contains("resource: " + data_folder + "/resources/icon.ico"),
                 qPrintable(lines.join('\n')));
        QVERIFY(QFileInfo::exists(data_folder + "/resources/icon.ico"));
        // Only the one the build was configured with, by default none.
        QVERIFY2(lines.contains("extra authority: " QUORVANE_CA_FILE),
                 qPrintable(lines.join('\n')));
        QFile::remove(probe);
    }

    // Installed bytes do not depend on where the build was made: no file names the build's
    // folders, as text of any width the compiler writes.
    void no_file_names_the_build_folders_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringConverter::Encoding>("encoding");
        const QList<std::pair<const char*, QString>> folders{{"build", QUORVANE_TEST_BUILD_DIR},
                                                             {"source", QUORVANE_TEST_SOURCE_DIR}};
        const QList<std::pair<const char*, QStringConverter::Encoding>> encodings{
            {"UTF-8", QStringConverter::Utf8},
            {"UTF-16", QStringConverter::Utf16LE},
            {"UTF-32", QStringConverter::Utf32LE}};
        for (const auto& [folder_name, folder] : folders)
            for (const auto& [encoding_name, encoding] : encodings)
                QTest::addRow("%s folder in %s", folder_name, encoding_name) << folder << encoding;
    }
    void no_file_names_the_build_folders() {
#ifdef QUORVANE_ADDRESS_SANITIZER
        QSKIP("The sanitizers write the names of the source files they check into the code");
#endif
        QFETCH(QString, folder);
        QFETCH(QStringConverter::Encoding, encoding);
        const QByteArray named = QStringEncoder(encoding).encode(folder);
        for (const QString& installed : installed_) {
            QFile file(staging_.path() + installed);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(installed));
            QVERIFY2(!file.readAll().contains(named), qPrintable(installed));
        }
    }

    // A template package holds its members' contents and names alone: no extra field, where a
    // packer keeps the times a file was last read and changed, or its owner.
    void template_packages_hold_nothing_of_the_build() {
        const QStringList packages = installed_.filter(prefix + "/share/quorvane/resources/");
        QVERIFY(!packages.isEmpty());
        int checked = 0;
        for (const QString& package : packages) {
            int error = 0;
            const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
                zip_open(QFile::encodeName(staging_.path() + package).constData(), ZIP_RDONLY,
                         &error),
                zip_discard);
            if (archive == nullptr)
                continue; // the icon and the logo
            ++checked;
            for (zip_int64_t member = 0; member < zip_get_num_entries(archive.get(), 0); ++member)
                QCOMPARE(zip_file_extra_fields_count(archive.get(),
                                                     static_cast<zip_uint64_t>(member),
                                                     ZIP_FL_LOCAL | ZIP_FL_CENTRAL),
                         0);
        }
        QCOMPARE(checked, 9);
    }

    // The packer's bytes follow the members' contents alone: packed again from files of other
    // times or another mode, or in another time zone, a package is the same.
    void a_package_follows_its_members_contents_alone_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QFile::Permissions>("mode");
        QTest::addColumn<QString>("time_zone");
        QTest::newRow("files of other times")
            << QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc()) << member_mode
            << "UTC0";
        QTest::newRow("files of another mode")
            << member_time << (member_mode | QFile::ExeOwner | QFile::WriteOther) << "UTC0";
        QTest::newRow("another time zone") << member_time << member_mode << "<+14>-14";
    }
    void a_package_follows_its_members_contents_alone() {
        QFETCH(QDateTime, time);
        QFETCH(QFile::Permissions, mode);
        QFETCH(QString, time_zone);
        const QByteArray package = packed(member_time, member_mode, "UTC0");
        QVERIFY(!package.isEmpty());
        QCOMPARE(packed(time, mode, time_zone), package);
    }

    // The data files compiled into the libraries (at :/<folder>/data/) keep no times: they would
    // be those of the clone's files, and a library would differ from one clone to the next.
    void resources_keep_no_file_times() {
        const QRegularExpression data_file(QStringLiteral("^:/[^/]+/data/"));
        QStringList resources;
        QDirIterator found(":/", QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext())
            if (const QString resource = found.next(); data_file.match(resource).hasMatch())
                resources << resource;
        QVERIFY(resources.contains(":/editors/data/crossword.json"));
        for (const QString& resource : resources)
            QVERIFY2(!QFileInfo(resource).lastModified().isValid(), qPrintable(resource));
    }

    // What puts the program into the desktop's menus: an entry that the desktop's own checker
    // accepts, and the logo at each size of the icon theme.
    void the_program_appears_in_the_desktop_menus() {
        const QString entry = staging_.path() + prefix + "/share/applications/quorvane.desktop";
        QVERIFY(QFileInfo::exists(entry));
        const QString verdict = output_of("desktop-file-validate", {entry});
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        QList<int> sizes;
        for (const QString& icon : installed_.filter("/hicolor/")) {
            const QRegularExpression sized(
                QStringLiteral("^%1/share/icons/hicolor/(\\d+)x\\1/apps/quorvane\\.png$")
                    .arg(prefix));
            const auto match = sized.match(icon);
            QVERIFY2(match.hasMatch(), qPrintable(icon));
            QImageReader image(staging_.path() + icon);
            QCOMPARE(image.format(), QByteArray("png"));
            sizes << match.captured(1).toInt();
            QCOMPARE(image.size(), QSize(sizes.last(), sizes.last()));
        }
        for (int size : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(size), qPrintable(QString::number(size)));
    }

private:
    QTemporaryDir staging_;
    QStringList installed_;
};

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == probe_argument)
        return installed_probe();
    QCoreApplication application(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_install.moc"
