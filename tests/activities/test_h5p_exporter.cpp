/*
 * Checks H5PExporter from outside: the exact bytes of content.json, that a package is its template
 * with only that entry replaced and repacked, and how an export fails without touching what is
 * already at the target. Most tests build a small template with ZipArchive and export it into a
 * fresh temporary folder, which is also the working folder. They read the result back either with
 * ZipArchive or with central_directory, which parses the archive's own directory, so compression
 * method and times are checked apart from the writer. Many rows turn on what the target is: a
 * named pipe, a device, a folder, a link in a shared folder, a link or entry swapped by a second
 * thread during the export, or a file that fails half-way. Each such test compares folder
 * listings, file status and open descriptors before and after the export.
 */
#include "CapturedOutput.h"
#include "FailingDevice.h"
#include "FileSizeLimit.h"
#include "H5PExporter.h"
#include "NestedJson.h"
#include "OpenDescriptors.h"
#include "ZipArchive.h"

#include <QFloat16>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// One entry of a ZIP archive's central directory, read independently of the code under test.
struct DirectoryEntry {
    QString name;
    // The compression method as stored in the entry's header.
    int method;
    // The entry's modification time, decoded from its DOS date and time fields, so it is exact
    // only to two seconds.
    QDateTime time;
};

// Reads size bytes from offset at as a little-endian number, walking from the last byte down so
// that it ends up most significant: bytes 34 12 with size 2 give 0x1234. at + size must lie within
// bytes.
quint32 little_endian(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// Finds the last end-of-central-directory signature and takes from that record the entry count, at
// offset 10, and the directory's start, at offset 16. It then walks the fixed 46-byte headers:
// method at 10, time at 12, date at 14, name length at 28, and the name right after the header. An
// archive without the signature gives an empty list.
QList<DirectoryEntry> central_directory(const QByteArray& archive) {
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return {};
    const int count = int(little_endian(archive, end + 10, 2));
    qsizetype at = little_endian(archive, end + 16, 4);
    QList<DirectoryEntry> entries;
    for (int i = 0; i < count; ++i) {
        const quint32 time = little_endian(archive, at + 12, 2);
        const quint32 date = little_endian(archive, at + 14, 2);
        const int name_length = int(little_endian(archive, at + 28, 2));
        // The date keeps the years since 1980 in its top seven bits, the month in the next four
        // and the day in the low five; seconds are stored halved, so they are doubled back.
        entries.append(
            {QString::fromUtf8(archive.mid(at + 46, name_length)),
             int(little_endian(archive, at + 10, 2)),
             QDateTime(QDate(int(1980 + (date >> 9)), int((date >> 5) & 15), int(date & 31)),
                       QTime(int(time >> 11), int((time >> 5) & 63), int((time & 31) * 2)))});
        // The next header follows this one's name, extra field and comment, whose lengths sit at
        // offsets 28, 30 and 32.
        at += 46 + name_length + little_endian(archive, at + 30, 2) +
              little_endian(archive, at + 32, 2);
    }
    return entries;
}

// An empty array when the file cannot be opened, so a missing output compares unequal to any
// content that is not empty.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is truncated and rewritten; if it cannot be opened, QVERIFY records the failure and
// returns from this helper only, so the caller goes on.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The package's content.json; empty when the file is no package.
QByteArray content_of(const QString& package) {
    // A runtime_error from ZipArchive, as for a file that is no archive, also gives the empty
    // result.
    try {
        for (const ZipArchive::Entry& entry : ZipArchive::read(package))
            if (entry.name == "content/content.json")
                return entry.data;
    } catch (const std::runtime_error&) {
    }
    return QByteArray();
}

// Unlike content_of, this lets ZipArchive's exceptions through. A name seen twice keeps the data
// of its last entry.
std::map<QString, QByteArray> files_of(const QString& package) {
    std::map<QString, QByteArray> files;
    for (const ZipArchive::Entry& entry : ZipArchive::read(package))
        files[entry.name] = entry.data;
    return files;
}

// What identifies a file and what an export could change of it; a link's own when not followed.
struct FileStatus {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t special = 0;
    uid_t owner = 0;
    gid_t group = 0;

    // With follow false, lstat describes the link itself. A path that cannot be stat'ed gives all
    // zeros, so two missing paths compare equal.
    static FileStatus of(const QString& path, bool follow = true) {
        struct stat status{};
        const QByteArray name = QFile::encodeName(path);
        if ((follow ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
            return {};
        return {status.st_dev,  status.st_ino, status.st_mode,
                status.st_rdev, status.st_uid, status.st_gid};
    }
    // Equal only when device, inode, mode, special numbers, owner and group all match, so a
    // replaced file shows up through its inode.
    bool operator==(const FileStatus&) const = default;
};

// What a link holds, as it was written.
QString link_text(const QString& path) {
    // readlink writes no terminating null, so size bounds the bytes taken. Any failure, as for a
    // path that is no link, gives the empty text.
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(text, size));
}

// A character device with the null device's numbers at path, which only root may make; the reason
// why none was made, or the empty text.
QString make_null_device(const QString& path) {
    // Checked first, so a process that is not root gets a clear reason instead of an error from
    // mknod.
    if (::geteuid() != 0)
        return QStringLiteral("only root makes devices");
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return QStringLiteral("this machine lets no process make a device: ") +
               qt_error_string(errno);
    return QString();
}

// A named pipe at path, watched through a handle of its own wherever its entry moves.
class WatchedPipe {
public:
    // Makes the pipe at once; made reports whether that worked.
    explicit WatchedPipe(const QString& path)
        : path_(QFile::encodeName(path)) {
        renew();
    }
    ~WatchedPipe() { ::close(handle_); }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    // False after a failed mkfifo, open or rename.
    bool made() const { return handle_ >= 0; }

    // Whether its entry was removed or replaced.
    bool replaced() const {
        struct stat status{};
        // The handle still refers to the pipe after its name moves, so a link count of zero means
        // no name in any folder leads to it any more.
        return ::fstat(handle_, &status) != 0 || status.st_nlink == 0;
    }

    // A new pipe in the place of whatever is at the path, in one step.
    void renew() {
        ::close(std::exchange(handle_, -1));
        // The pipe is made under a side name and then renamed over the path, so the path never
        // lacks an entry. O_PATH opens it without the wait that opening a pipe for reading or
        // writing would cause.
        const QByteArray made = path_ + ".new";
        if (::mkfifo(made.constData(), 0600) != 0)
            return;
        handle_ = ::open(made.constData(), O_PATH | O_CLOEXEC);
        // If the rename fails, the handle is dropped and made reports false.
        if (::rename(made.constData(), path_.constData()) != 0)
            ::close(std::exchange(handle_, -1));
    }

private:
    QByteArray path_;
    int handle_ = -1;
};

// Runs step over and over in a thread of its own, until it fails or the object goes. Steps start
// before the constructor returns; none runs while a Pause lives.
class Swapper {
public:
    // Waits until the first step has gone through, or the thread has ended, so the target is
    // already being swapped when the caller goes on. thread_ is declared last, so step_ and the
    // flags are set up before run starts.
    explicit Swapper(std::function<bool()> step)
        : step_(std::move(step))
        , thread_([this] { run(); }) {
        while (steps_ == 0 && !ended_)
            std::this_thread::yield();
    }
    // run checks stopped_ before each step and while held, so the join returns after at most one
    // more step.
    ~Swapper() {
        stopped_ = true;
        thread_.join();
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

    // Whether every step so far went through.
    bool swapping() const { return !ended_; }

    class Pause {
    public:
        // Raises asked_ and waits until the thread is held, or has ended; no step is under way
        // from then until the Pause goes.
        explicit Pause(Swapper& swapper)
            : swapper_(swapper) {
            swapper_.asked_ = true;
            while (!swapper_.held_ && !swapper_.ended_)
                std::this_thread::yield();
        }
        // Returns once the swapper has taken up its steps again, so that a next Pause waits.
        ~Pause() {
            swapper_.asked_ = false;
            while (swapper_.held_)
                std::this_thread::yield();
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        Swapper& swapper_;
    };

private:
    // Between steps, a raised asked_ parks the thread with held_ set until the Pause lets go or
    // the swapper stops. A step that returns false ends the loop, and ended_ then makes swapping
    // report false.
    void run() {
        while (!stopped_) {
            if (asked_) {
                held_ = true;
                while (asked_ && !stopped_)
                    std::this_thread::yield();
                held_ = false;
            } else if (step_()) {
                ++steps_;
            } else {
                break;
            }
        }
        ended_ = true;
    }

    std::function<bool()> step_;
    std::atomic<bool> stopped_ = false;
    std::atomic<bool> asked_ = false;
    std::atomic<bool> held_ = false;
    std::atomic<bool> ended_ = false;
    // Steps that went through; only the constructor reads it, to wait for the first.
    std::atomic<long> steps_ = 0;
    std::thread thread_;
};

// Points the link at link to each of targets in turn, in one step each: a new link renamed over it.
std::function<bool()> link_swapping(const QString& link, const QStringList& targets) {
    // The link's text is each target as given, so a relative target resolves against the link's
    // folder. rename puts the new link over the old in one step, so the path always names a link.
    // next cycles through the targets: with two it goes 0, 1, 0, 1.
    return [link = QFile::encodeName(link), spare = QFile::encodeName(link + ".next"), targets,
            next = qsizetype(0)]() mutable {
        const QByteArray target = QFile::encodeName(targets[next]);
        next = (next + 1) % targets.size();
        return ::symlink(target.constData(), spare.constData()) == 0 &&
               ::rename(spare.constData(), link.constData()) == 0;
    };
}

// Swaps the entries at one and other in one step.
std::function<bool()> entry_swapping(const QString& one, const QString& other) {
    // RENAME_EXCHANGE swaps the two names in one step, so each path always holds one of the two
    // entries. Where the file system refuses it the step fails, which ends the swapper.
    return [one = QFile::encodeName(one), other = QFile::encodeName(other)] {
        return ::renameat2(AT_FDCWD, one.constData(), AT_FDCWD, other.constData(),
                           RENAME_EXCHANGE) == 0;
    };
}

// Whether the export went through, or the text of what it threw: a fault fails the row instead of
// ending the test program.
QString export_outcome(const Json& data, const QString& template_path, const QString& output) {
    try {
        // Returns the text of any standard exception, so a row's comparison shows it.
        return H5PExporter::_export_h5p(data, template_path, output) ? "exported" : "not exported";
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

using Exporter = bool (*)(const Json&, const QString&, QString*);

// For each activity: the exporter, the text it prints before each failure, and the libraries the
// shipped template's h5p.json must list, each as "machineName major.minor".
struct ActivityTemplate {
    Exporter exporter;
    QString failure_prefix;
    QStringList libraries; // main library first
};

// Keyed by activity name; the rows that run over every activity follow the map's key order.
const std::map<QString, ActivityTemplate> activities = {
    {"crossword",
     {H5PExporter::export_crossword, "Error exporting crossword: ", {"H5P.Crossword 0.5"}}},
    {"dialog_cards",
     {H5PExporter::export_dialog_cards, "Error exporting dialog cards: ", {"H5P.Dialogcards 1.9"}}},
    {"true_false",
     {H5PExporter::export_true_false,
      "Error exporting true/false quiz: ",
      {"H5P.QuestionSet 1.20", "H5P.TrueFalse 1.8"}}},
    {"drag_words",
     {H5PExporter::export_drag_words, "Error exporting drag the words: ", {"H5P.DragText 1.10"}}},
    {"fill_blanks",
     {H5PExporter::export_fill_blanks,
      "Error exporting fill in the blanks: ",
      {"H5P.Blanks 1.14"}}},
    {"find_words",
     {H5PExporter::export_find_words,
      "Error exporting find the words: ",
      {"H5P.FindTheWords 1.4"}}},
    {"single_choice_set",
     {H5PExporter::export_single_choice_set,
      "Error exporting single choice set quiz: ",
      {"H5P.SingleChoiceSet 1.11"}}},
    {"multiple_choice",
     {H5PExporter::export_multiple_choice,
      "Error exporting multiple choice quiz: ",
      {"H5P.QuestionSet 1.20", "H5P.MultiChoice 1.16"}}},
    {"mark_words",
     {H5PExporter::export_mark_words,
      "Error exporting mark the words activity: ",
      {"H5P.MarkTheWords 1.11"}}},
};

// A record every exporter takes, the crossword's among them: two words its player can lay out.
const Json record = {{"taskDescription", "Solve it"},
                     {"words",
                      {{{"answer", "sun"}, {"clue", "It shines by day"}},
                       {{"answer", "moon"}, {"clue", "It shines by night"}}}}};

} // namespace

// Each test function gets its own temporary folder, which init makes the working folder and
// cleanup leaves again, so relative targets and any files an export puts in the working folder
// land inside it.
class TestH5PExporter : public QObject {
    Q_OBJECT

    // A fresh folder for each test function.
    std::unique_ptr<QTemporaryDir> dir_holder_;
    // Taken when the object is built, before any init, so cleanup can return there.
    const QString start_folder_ = QDir::currentPath();
    const QTemporaryDir& dir() const { return *dir_holder_; }
    QString path(const QString& name) const { return dir().filePath(name); }

    // A template package made of the given entries, folders ending in "/".
    QString make_template(const std::vector<ZipArchive::Entry>& entries) const {
        // The entries carry a fixed old date, so the fresh times of an exported package can be
        // told from the template's.
        const QString template_path = path("template.h5p");
        write_bytes(template_path,
                    ZipArchive::write(entries, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))));
        return template_path;
    }

    // Adds one row per activity, named by its key, for the tests that run over all nine exporters.
    void activity_columns() {
        QTest::addColumn<QString>("activity");
        for (const auto& [name, activity] : activities)
            QTest::newRow(name.toUtf8().constData()) << name;
    }

private slots:
    // The working folder, where the export could put files of its own, is the test's own too.
    void init() {
        // A new QTemporaryDir for each test; replacing the old one removes its folder and whatever
        // the last test left in it.
        dir_holder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir().isValid());
        QVERIFY(QDir::setCurrent(dir().path()));
    }
    void cleanup() { QDir::setCurrent(start_folder_); }

    // The expected bytes use a two-space indent, keep the record's own key order, write empty
    // arrays and objects on one line and end with no newline. Non-ASCII text is written as raw
    // UTF-8 bytes; only quotes, backslashes and control characters are escaped, while "/" and "<"
    // stay as they are.
    void content_json_is_written_in_its_exact_form_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty record") << "{}" << QByteArray("{}");
        QTest::newRow("nested, order kept")
            << R"({"z": {"b": [1, {"c": true}], "a": null}, "e": [], "o": {}, "f": false})"
            << QByteArray("{\n  \"z\": {\n    \"b\": [\n      1,\n      {\n        \"c\": true\n"
                          "      }\n    ],\n    \"a\": null\n  },\n  \"e\": [],\n  \"o\": {},\n"
                          "  \"f\": false\n}");
        QTest::newRow("non-ASCII unescaped")
            << R"({"t": "é العربية 中文"})"
            << QByteArray("{\n  \"t\": \"\xc3\xa9 \xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"
                          "\xd8\xa9 \xe4\xb8\xad\xe6\x96\x87\"\n}");
        QTest::newRow("escapes")
            << "{\"t\": \"a\\nb \\\"q\\\" \\\\ / \\t\\r\\b\\f \\u0001 \\u001f <p>\"}"
            << QByteArray(
                   "{\n  \"t\": \"a\\nb \\\"q\\\" \\\\ / \\t\\r\\b\\f \\u0001 \\u001f <p>\"\n}");
        QTest::newRow("numbers") << R"({"n": -12, "m": 5})"
                                 << QByteArray("{\n  \"n\": -12,\n  \"m\": 5\n}");
    }

    void content_json_is_written_in_its_exact_form() {
        QFETCH(QString, record);
        QFETCH(QByteArray, bytes);
        // The record is parsed from text so that its key order is the one written, not a sorted
        // one.
        QCOMPARE(H5PExporter::content_json(Json::parse(record.toStdString())), bytes);
    }

    void package_is_the_template_with_the_new_content() {
        // The length is given as 24, so the embedded zero byte and what follows it are kept.
        const QByteArray image("\x89PNG\r\n\x1a\n binary \0 bytes", 24);
        const QString template_path = make_template({{"h5p.json", "{\"title\": \"T\"}"},
                                                     {"content/", ""},
                                                     {"content/content.json", "{\"old\": true}"},
                                                     {"content/images/", ""},
                                                     {"content/images/sun.png", image},
                                                     {"empty/", ""},
                                                     {"H5P.Lib-1.0/library.json", "{}"}});
        const QString output = path("out.h5p");
        // Two seconds back here, and two more at the check, allow for the two-second steps of DOS
        // times and a clock tick between the calls.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QCOMPARE(export_outcome(record, template_path, output), "exported");

        const auto files = files_of(output);
        // Four files: the three kept from the template plus the new content.json. The folder
        // entries content/, content/images/ and empty/ are not written.
        QCOMPARE(files.size(), size_t(4));
        QCOMPARE(files.at("h5p.json"), QByteArray("{\"title\": \"T\"}"));
        QCOMPARE(files.at("content/images/sun.png"), image);
        QCOMPARE(files.at("H5P.Lib-1.0/library.json"), QByteArray("{}"));
        QCOMPARE(files.at("content/content.json"), H5PExporter::content_json(record));

        // The written directory has no folder entries, every file is deflated, and every time is
        // that of the export, not the template's fixed date.
        const auto directory = central_directory(file_bytes(output));
        QCOMPARE(directory.size(), 4);
        for (const DirectoryEntry& entry : directory) {
            QVERIFY2(!entry.name.endsWith('/'), qPrintable(entry.name));
            QCOMPARE(entry.method, 8); // deflate
            QVERIFY2(entry.time >= before.addSecs(-2) &&
                         entry.time <= QDateTime::currentDateTime().addSecs(2),
                     qPrintable(entry.time.toString()));
        }
    }

    void content_json_is_added_when_the_template_has_none() {
        const QString output = path("out.h5p");
        // A template with only h5p.json and a content folder still gets a content.json, here the
        // empty record's {}.
        QCOMPARE(export_outcome(Json::object(),
                                make_template({{"h5p.json", "{}"}, {"content/", ""}}), output),
                 "exported");
        QCOMPARE(files_of(output).at("content/content.json"), QByteArray("{}"));
    }

    void an_existing_package_is_replaced() {
        const QString output = path("out.h5p");
        // Bytes that are no package stand at the target; the export replaces them whole.
        write_bytes(output, "an older package");
        QCOMPARE(export_outcome(record,
                                make_template({{"h5p.json", "{}"}, {"content/content.json", "{}"}}),
                                output),
                 "exported");
        QCOMPARE(files_of(output).at("content/content.json"), H5PExporter::content_json(record));
    }

    void missing_template_is_reported_and_nothing_created() {
        const QString output = path("out.h5p");
        const QString missing = path("no-such-template");
        CapturedOutput captured;
        // The only printed line names the missing template, and the folder stays empty: no output
        // and no leftover file.
        QCOMPARE(export_outcome(record, missing, output), "not exported");
        QCOMPARE(captured.lines(), QStringList{"Template not found: " + missing});
        QCOMPARE(QDir(dir().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // Each row damages a template: names that climb out of the unpacked folder with "..", an
    // absolute name into the test's folder, bytes that are no ZIP archive, or no content folder at
    // all. {folder} is replaced by the test's folder at run time, and an empty damage marks the
    // row that is no archive.
    void damaged_template_fails_and_keeps_the_previous_package_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("climbs out with ..") << "../outside.txt";
        QTest::newRow("climbs out inside") << "content/../../outside.txt";
        QTest::newRow("absolute") << "{folder}/outside.txt";
        QTest::newRow("not a ZIP archive") << "";
        QTest::newRow("no content folder") << "other/content.json";
    }

    void damaged_template_fails_and_keeps_the_previous_package() {
        QFETCH(QString, damage);
        QString template_path;
        if (damage.isEmpty()) {
            template_path = path("template.h5p");
            write_bytes(template_path, "not a zip archive at all");
        } else {
            damage.replace("{folder}", dir().path());
            std::vector<ZipArchive::Entry> entries{{"h5p.json", "{}"}, {damage, "x"}};
            // The row with no content folder keeps its other JSON at other/content.json and
            // contents.json, so no entry lies under content/.
            if (damage.startsWith("other"))
                entries.push_back({"contents.json", "{}"});
            else
                entries.push_back({"content/content.json", "{}"});
            template_path = make_template(entries);
        }
        const QString output = path("out.h5p");
        write_bytes(output, "the user's good package");
        // _export_h5p throws for each of these instead of returning false; the good package keeps
        // its bytes, and no outside.txt appears beside it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 H5PExporter::_export_h5p(record, template_path, output));
        QCOMPARE(file_bytes(output), QByteArray("the user's good package"));
        QVERIFY(!QFile::exists(dir().filePath("outside.txt")));
    }

    void a_folder_at_the_template_path_is_not_an_archive() {
        // A folder at the template path throws as well, and no output is created.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 H5PExporter::_export_h5p(record, dir().path(), path("out.h5p")));
        QVERIFY(!QFile::exists(path("out.h5p")));
    }

    void unusable_target_fails_with_the_prefix_data() { activity_columns(); }

    void unusable_target_fails_with_the_prefix() {
        QFETCH(QString, activity);
        const ActivityTemplate& exporter = activities.at(activity);
        write_bytes(path("a-file"), "the user's file");
        // loop is a link to itself, so no path through it can resolve.
        QVERIFY(QFile::link("loop", path("loop")));
        // Taken before the exports; the comparison afterwards shows the failed exports left no
        // descriptor open.
        const QStringList descriptors = open_descriptors();
        // Targets whose folder is missing, whose folder is a regular file, whose folder is a link
        // loop, and the empty path. Each must fail with a reason starting "Cannot ", printed once
        // after the activity's prefix.
        for (const QString& target : {path("missing-folder/out.h5p"), path("a-file/out.h5p"),
                                      path("loop/out.h5p"), QString()}) {
            CapturedOutput output;
            QString reason;
            QVERIFY(!exporter.exporter(record, target, &reason));
            QVERIFY2(reason.startsWith("Cannot "), qPrintable(reason));
            QCOMPARE(output.lines(), QStringList{exporter.failure_prefix + reason});
        }
        // The file used as a folder keeps its bytes, and the missing folder is not made.
        QCOMPARE(file_bytes(path("a-file")), QByteArray("the user's file"));
        QVERIFY(!QFile::exists(path("missing-folder")));
        QCOMPARE(open_descriptors(), descriptors);
    }

    // Only a regular file is replaced: whatever else the target is, or its link leads to, is
    // refused and left as it was. made is put at the target, or at "special" when the target is
    // a link to link_target.
    void targets_other_than_regular_files_are_left_alone_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("link_target");
        QTest::addColumn<QString>("reason");
        // A pipe, folder or device reached directly or through a link fails as special. A link
        // that leads nowhere fails as broken: to a missing file, into a missing folder, to itself,
        // or into itself.
        const QString special = "it is not a regular file";
        const QString broken = "it is a link that leads to no file";
        QTest::newRow("named pipe") << "pipe" << QString() << special;
        QTest::newRow("folder") << "folder" << QString() << special;
        QTest::newRow("link to a named pipe") << "pipe"
                                              << "special" << special;
        QTest::newRow("link to a folder") << "folder"
                                          << "special" << special;
        QTest::newRow("device") << "device" << QString() << special;
        QTest::newRow("link to a device") << "device"
                                          << "special" << special;
        // The final slash makes the link's text name a folder, which must be refused like the
        // others.
        QTest::newRow("link to a folder, with a final slash") << "folder"
                                                              << "special/" << special;
        QTest::newRow("link to nothing") << QString() << "missing.h5p" << broken;
        QTest::newRow("link into a missing folder") << QString() << "missing/out.h5p" << broken;
        QTest::newRow("link to itself") << QString() << "out.h5p" << broken;
        QTest::newRow("link into itself") << QString() << "out.h5p/out.h5p" << broken;
    }

    void targets_other_than_regular_files_are_left_alone() {
        QFETCH(QString, made);
        QFETCH(QString, link_target);
        QFETCH(QString, reason);
        const QString target = path("out.h5p");
        // made_at is the target itself, or "special" when the row's target is a link to it.
        const QString made_at = link_target.isEmpty() ? target : path("special");
        if (made == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(made_at).constData(), 0644), 0);
        else if (made == "folder")
            QVERIFY(QDir().mkdir(made_at));
        else if (made == "device") {
            // Making a device needs root; without it the row is skipped with the reason.
            if (const QString why = make_null_device(made_at); !why.isEmpty())
                QSKIP(qPrintable(why));
        }
        if (!link_target.isEmpty())
            QVERIFY(QFile::link(link_target, target));
        // The listing takes hidden and system entries too, so any file an export left behind would
        // show.
        const QStringList files =
            QDir(dir().path())
                .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries | QDir::Hidden);
        // Both the link's own status and that of what it leads to are kept, to show that neither
        // the link nor the special file was replaced.
        const FileStatus before = FileStatus::of(target, false);
        const FileStatus before_followed = FileStatus::of(target);
        const QStringList descriptors = open_descriptors();

        CapturedOutput output;
        QString failure;
        QVERIFY(!H5PExporter::export_crossword(record, target, &failure));
        // The refusal names the target exactly as given, followed by the row's reason.
        QCOMPARE(failure, "Cannot replace " + target + ": " + reason);
        QCOMPARE(output.lines(), QStringList{"Error exporting crossword: " + failure});
        QVERIFY(FileStatus::of(target, false) == before);
        QVERIFY(FileStatus::of(target) == before_followed);
        if (!link_target.isEmpty())
            QCOMPARE(link_text(target), link_target);
        QCOMPARE(
            QDir(dir().path())
                .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries | QDir::Hidden),
            files);
        QCOMPARE(open_descriptors(), descriptors);
    }

    // A link is followed only where the kernel's protection of links in shared folders would
    // follow it: the link is this user's own, or its folder is not sticky and open to everyone's
    // writing, or the folder's owner owns the link. Each hop of the chain is a link in the test's
    // own folder or in "shared", made with shared_mode, owned by this user or by another; the
    // last leads to a file of mode 600. The target is the first hop.
    void links_are_followed_where_the_kernel_would_data() {
        QTest::addColumn<int>("shared_mode");
        QTest::addColumn<bool>("shared_of_other");
        QTest::addColumn<QStringList>("hops");
        QTest::addColumn<QString>("reason"); // empty when the link is followed
        const QString planted = "it is a link another user put in a shared folder";
        // Another user's link in a sticky folder open to everyone's writing is refused; each
        // following row changes one condition, and with it the link is followed.
        QTest::newRow("another user's link in a sticky folder all may write")
            << 01777 << false << QStringList{"shared other"} << planted;
        QTest::newRow("own link there") << 01777 << false << QStringList{"shared mine"} << "";
        QTest::newRow("own link in another user's sticky folder all may write")
            << 01777 << true << QStringList{"shared mine"} << "";
        QTest::newRow("the folder owner's link there")
            << 01777 << true << QStringList{"shared other"} << "";
        QTest::newRow("another user's link in a folder all may write, not sticky")
            << 0777 << false << QStringList{"shared other"} << "";
        QTest::newRow("another user's link in a sticky folder only its group may write")
            << 01775 << false << QStringList{"shared other"} << "";
        // A chain is refused when any one hop would be, whether that hop comes first or last.
        QTest::newRow("own link to another user's in a sticky folder all may write")
            << 01777 << false << QStringList{"own mine", "shared other"} << planted;
        QTest::newRow("another user's link in a sticky folder all may write to an own link")
            << 01777 << false << QStringList{"shared other", "own mine"} << planted;
        // Here the other user's link lies in the test's own folder, which is not sticky, so it is
        // followed.
        QTest::newRow("another user's link in an own folder to an own link in a sticky one")
            << 01777 << false << QStringList{"own other", "shared mine"} << "";
        // Absolute hops, all in the test's folder: 40 links resolve, while the 41st gives the
        // broken-link reason.
        QTest::newRow("40 links, as many as the kernel follows")
            << 0700 << false << QStringList(40, "own mine absolute") << "";
        QTest::newRow("41 links") << 0700 << false << QStringList(41, "own mine absolute")
                                  << "it is a link that leads to no file";
    }

    void links_are_followed_where_the_kernel_would() {
        QFETCH(int, shared_mode);
        QFETCH(bool, shared_of_other);
        QFETCH(QStringList, hops);
        QFETCH(QString, reason);
        // An id other than this user's, given as owner to the links and folder a row marks as
        // another's.
        const uid_t other = 4321;
        // Giving an entry to another user needs root; rows that give none run for any user.
        if (::geteuid() != 0 && (shared_of_other || hops.join(' ').contains("other")))
            QSKIP("only root gives a link or a folder to another user");
        const QString shared = path("shared");
        QVERIFY(QDir().mkdir(shared));
        if (shared_of_other)
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), other, gid_t(-1)), 0);
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(shared_mode)), 0);
        const QString file = path("teacher.h5p");
        write_bytes(file, "the teacher's file");
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);

        // Hop number in its folder, each leading to the next, relative to its own folder unless
        // absolute.
        QStringList links;
        // Hop i lives in shared or in the test's folder, by its prefix, and is named link<i>.h5p;
        // the file is appended as the chain's end.
        for (qsizetype hop = 0; hop < hops.size(); ++hop)
            links << (hops[hop].startsWith("shared") ? shared : dir().path()) +
                         QStringLiteral("/link%1.h5p").arg(hop);
        links << file;
        for (qsizetype hop = 0; hop < hops.size(); ++hop) {
            // Each link's text is the next path, absolute or relative to its own folder: from the
            // test's folder to shared/link1.h5p it is "shared/link1.h5p".
            const QString next = hops[hop].endsWith("absolute")
                                     ? links[hop + 1]
                                     : QFileInfo(links[hop]).dir().relativeFilePath(links[hop + 1]);
            QVERIFY(QFile::link(next, links[hop]));
            if (hops[hop].contains("other"))
                QCOMPARE(::lchown(QFile::encodeName(links[hop]).constData(), other, gid_t(-1)), 0);
        }
        const QString target = links[0];
        // Lists both folders with each entry's link text, so a replaced link or an extra file
        // shows.
        const auto entries = [&] {
            QStringList all;
            for (const QString& folder : {dir().path(), shared})
                for (const QFileInfo& entry : QDir(folder).entryInfoList(
                         QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries | QDir::Hidden,
                         QDir::Name))
                    all << entry.filePath() + " -> " + link_text(entry.filePath());
            return all;
        };
        const QStringList entries_before = entries();
        std::vector<FileStatus> links_before;
        for (const QString& link : links)
            links_before.push_back(FileStatus::of(link, false));

        const QStringList descriptors = open_descriptors();
        CapturedOutput output;
        QString failure;
        const bool exported = H5PExporter::export_crossword(record, target, &failure);
        // A line is printed only on failure, and then it is the crossword prefix and the reason.
        QCOMPARE(output.lines(),
                 exported ? QStringList() : QStringList{"Error exporting crossword: " + failure});
        if (reason.isEmpty()) {
            QVERIFY2(exported, qPrintable(failure));
            QCOMPARE(content_of(file), H5PExporter::content_json(record));
            // The replaced file stays a regular file of mode 600 and keeps its owner; its new
            // status then becomes the one the link check below expects.
            const FileStatus replaced = FileStatus::of(file, false);
            QVERIFY(S_ISREG(replaced.mode));
            QCOMPARE(QString::number(replaced.mode & 07777, 8), "600");
            QCOMPARE(replaced.owner, links_before.back().owner);
            links_before.back() = replaced;
        } else {
            QVERIFY(!exported);
            QCOMPARE(failure, "Cannot replace " + target + ": " + reason);
            QCOMPARE(file_bytes(file), QByteArray("the teacher's file"));
        }
        // Every link keeps its own status: the export replaced only the file at the chain's end.
        for (qsizetype hop = 0; hop < links.size(); ++hop)
            QVERIFY2(FileStatus::of(links[hop], false) == links_before[size_t(hop)],
                     qPrintable(links[hop]));
        QCOMPARE(entries(), entries_before);
        QCOMPARE(open_descriptors(), descriptors);
    }

    // Every link the target's path passes through, in its folders' parts too, is followed only
    // where the kernel's protection of links in shared folders would follow it, whatever the
    // kernel's setting. In the test's folder: "sticky", sticky and open to all; "open", open to
    // all but not sticky; "victims", with the teacher's file victim.txt of mode 600. Another
    // user's links sticky/planted and open/planted, and the teacher's sticky/mine, lead to
    // victims; the teacher's own links lead to sticky/planted (own-planted), sticky (own-sticky),
    // victims (own-victims) and sticky/planted/victim.txt (own-last).
    void links_in_the_folders_of_the_path_are_followed_where_the_kernel_would_data() {
        QTest::addColumn<QString>("target"); // in the test's folder, the working one
        QTest::addColumn<bool>("followed");
        // Refused whenever another user's link in the sticky folder lies on the path, even when it
        // is reached through the teacher's own links or sits in a link's text; followed when the
        // link on the way is the teacher's, or its folder is not sticky.
        QTest::newRow("another user's link in a sticky folder all may write")
            << "sticky/planted/victim.txt" << false;
        QTest::newRow("reached through the teacher's own link to it")
            << "own-planted/victim.txt" << false;
        QTest::newRow("reached through the teacher's own link to its folder")
            << "own-sticky/planted/victim.txt" << false;
        QTest::newRow("in the text of the teacher's own link") << "own-last" << false;
        QTest::newRow("absolute, after a climb back")
            << "{folder}/victims/../sticky/planted/victim.txt" << false;
        QTest::newRow("the teacher's own link in a sticky folder all may write")
            << "sticky/mine/victim.txt" << true;
        QTest::newRow("the teacher's own link to a folder") << "own-victims/victim.txt" << true;
        QTest::newRow("another user's link in a folder all may write, not sticky")
            << "open/planted/victim.txt" << true;
    }

    void links_in_the_folders_of_the_path_are_followed_where_the_kernel_would() {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        const uid_t other = 4321;
        // Only rows whose path passes another user's link need root.
        const bool theirs_on_the_way = target.contains("planted") || target == "own-last";
        if (theirs_on_the_way && ::geteuid() != 0)
            QSKIP("only root gives a link to another user");
        target.replace("{folder}", dir().path());
        // The modes are set by chmod after mkdir, so the umask cannot trim the sticky bit or the
        // writing rights.
        for (const auto& [folder, mode] : {std::pair{"sticky", 01777}, {"open", 0777}}) {
            QVERIFY(QDir().mkdir(path(folder)));
            QCOMPARE(::chmod(QFile::encodeName(path(folder)).constData(), mode_t(mode)), 0);
        }
        QVERIFY(QDir().mkdir(path("victims")));
        const QString victim = path("victims/victim.txt");
        write_bytes(victim, "the teacher's file");
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        // Each link's text, relative to its own folder unless absolute; only open/planted uses an
        // absolute path.
        const std::pair<const char*, QString> links[] = {{"sticky/planted", "../victims"},
                                                         {"open/planted", path("victims")},
                                                         {"sticky/mine", "../victims"},
                                                         {"own-planted", "sticky/planted"},
                                                         {"own-sticky", "sticky"},
                                                         {"own-victims", "victims"},
                                                         {"own-last", "sticky/planted/victim.txt"}};
        for (const auto& [link, text] : links) {
            QVERIFY(QFile::link(text, path(link)));
            // The planted links go to the other user only under root; rows that pass no planted
            // link still run for any user, with every link owned by this user.
            if (QByteArray(link).endsWith("planted") && ::geteuid() == 0)
                QCOMPARE(::lchown(QFile::encodeName(path(link)).constData(), other, gid_t(-1)), 0);
        }
        const FileStatus victim_before = FileStatus::of(victim);
        const QStringList descriptors = open_descriptors();

        CapturedOutput output;
        QString failure;
        const bool exported = H5PExporter::export_crossword(record, target, &failure);
        if (followed) {
            QVERIFY2(exported, qPrintable(failure));
            QCOMPARE(content_of(victim), H5PExporter::content_json(record));
            QCOMPARE(QString::number(FileStatus::of(victim).mode & 07777, 8), "600");
        } else {
            QVERIFY(!exported);
            // The refusal names the target exactly as the row gives it, before {folder} or any
            // link is resolved.
            QCOMPARE(failure, "Cannot replace " + target +
                                  ": it is a link another user put in a shared folder");
            QCOMPARE(file_bytes(victim), QByteArray("the teacher's file"));
            QVERIFY(FileStatus::of(victim) == victim_before);
        }
        // Every link keeps its text, and victims holds only victim.txt, so no leftover file stands
        // beside it.
        for (const auto& [link, text] : links)
            QCOMPARE(link_text(path(link)), text);
        QCOMPARE(
            QDir(path("victims")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{"victim.txt"});
        QCOMPARE(open_descriptors(), descriptors);
    }

    // A name of one letter is a name like any other, at the end of the path and of a link's
    // text: the package replaces the one at "p".
    void a_one_letter_name_is_a_name_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("link_text"); // empty: the target is no link
        QTest::newRow("the path's") << "p" << QString();
        QTest::newRow("a link's text") << "link.h5p"
                                       << "p";
        // sub/../p climbs back out of sub, so it names p in the same folder.
        QTest::newRow("a link's text through a folder") << "link.h5p"
                                                        << "sub/../p";
    }

    void a_one_letter_name_is_a_name() {
        QFETCH(QString, target);
        QFETCH(QString, link_text);
        QVERIFY(QDir().mkdir(path("sub")));
        write_bytes(path("p"), "an older package");
        if (!link_text.isEmpty())
            QVERIFY(QFile::link(link_text, path(target)));
        QString failure;
        // The export must go through in every row, and p, not the link, must then hold the new
        // package.
        QVERIFY2(H5PExporter::export_crossword(record, path(target), &failure),
                 qPrintable(failure));
        QCOMPARE(content_of(path("p")), H5PExporter::content_json(record));
    }

    // A replaced file keeps its mode and owner, also when the target is a link to it, which
    // stays a link.
    void a_replaced_file_keeps_its_mode_and_owner_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("through_link");
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0640") << 0640 << false;
        QTest::newRow("set-group 02640") << 02640 << false;
        QTest::newRow("set-user 04750") << 04750 << false;
        QTest::newRow("0600 through a link") << 0600 << true;
        QTest::newRow("0640 through a link") << 0640 << true;
    }

    void a_replaced_file_keeps_its_mode_and_owner() {
        QFETCH(int, mode);
        QFETCH(bool, through_link);
        const QString package = path("package.h5p");
        write_bytes(package, "an older package");
        const QByteArray name = QFile::encodeName(package);
        // An owner of another user, which only root may give; anyone else keeps their own.
        if (::geteuid() == 0)
            QCOMPARE(::chown(name.constData(), 4321, 4321), 0);
        // The mode is set exactly, set-group and set-user bits included, and compared after the
        // export over all twelve mode bits.
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        const FileStatus before = FileStatus::of(package);
        const QString target = through_link ? path("link.h5p") : package;
        if (through_link)
            QVERIFY(QFile::link("package.h5p", target));

        // Called without a reason pointer; only the result is checked.
        QVERIFY(H5PExporter::export_crossword(record, target));
        QCOMPARE(files_of(package).at("content/content.json"), H5PExporter::content_json(record));
        const FileStatus after = FileStatus::of(package);
        QVERIFY(S_ISREG(after.mode));
        QCOMPARE(QString::number(after.mode & 07777, 8), QString::number(mode, 8));
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.group, before.group);
        if (through_link)
            QCOMPARE(link_text(target), "package.h5p");
        // Only the package, and the link when one is used, remain: the export left no file of its
        // own.
        const QStringList left =
            through_link ? QStringList{"link.h5p", "package.h5p"} : QStringList{"package.h5p"};
        QCOMPARE(
            QDir(dir().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            left);
    }

    // While another process swaps the target between a regular file and a named pipe, an export
    // replaces the file or refuses: it never replaces the pipe, and never reports success for a
    // package it did not write. The target is a link to one of them, or the entry itself, swapped
    // with a spare entry.
    void exports_while_the_target_is_swapped_data() {
        QTest::addColumn<bool>("entry_swapped");
        QTest::newRow("link to a file or a named pipe") << false;
        QTest::newRow("entry, a file or a named pipe") << true;
    }

    void exports_while_the_target_is_swapped() {
        QFETCH(bool, entry_swapped);
        // In the link rows the target is a link swapped between package.h5p and the pipe; in the
        // entry rows the target's own entry is swapped with the spare pipe.
        const QString target = path("out.h5p");
        const QString file = entry_swapped ? target : path("package.h5p");
        const QString pipe = entry_swapped ? path("spare") : path("pipe");
        write_bytes(file, "an older package");
        // Watched through its own handle, so the pipe is found replaced wherever the swapping has
        // moved its name.
        WatchedPipe watched(pipe);
        QVERIFY(watched.made());
        if (!entry_swapped)
            QVERIFY(QFile::link("package.h5p", target));
        const QString template_path =
            make_template({{"h5p.json", "{}"}, {"content/content.json", "{}"}});
        // Either refusal counts as correct: the target was found not to be a regular file, or it
        // changed while the package was written.
        const QStringList refusals{"Cannot replace " + target + ": it is not a regular file",
                                   "Cannot replace " + target +
                                       ": it changed while the package was written"};

        int pipes_replaced = 0;
        int successes_without_package = 0;
        {
            Swapper swapper(entry_swapped ? entry_swapping(target, pipe)
                                          : link_swapping(target, {"package.h5p", "pipe"}));
            // A thousand exports, each with its own number, so one export's package can be told
            // from the others.
            for (int number = 0; number < 1000; ++number) {
                const Json numbered = {{"export", number}};
                QString failure;
                bool exported = false;
                try {
                    exported = H5PExporter::_export_h5p(numbered, template_path, target);
                } catch (const std::runtime_error& error) {
                    failure = error.what();
                }
                QVERIFY2(exported || refusals.contains(failure), qPrintable(failure));
                // A pipe that lost its name was replaced by an export; it is counted, and a new
                // pipe is made so later rounds are watched as well.
                if (watched.replaced()) {
                    ++pipes_replaced;
                    watched.renew();
                    QVERIFY(watched.made());
                }
                // The Pause stops the swapping while both names are read, so the package is looked
                // for at rest; it must be at one of the two.
                if (exported) {
                    // The package is at one of the two names the swapper moves it between.
                    const Swapper::Pause still(swapper);
                    const QByteArray content = H5PExporter::content_json(numbered);
                    if (content_of(file) != content && content_of(pipe) != content)
                        ++successes_without_package;
                }
            }
            // Every swap went through, so the target kept changing for the whole run.
            QVERIFY(swapper.swapping());
        }
        QCOMPARE(pipes_replaced, 0);
        QCOMPARE(successes_without_package, 0);
        // In the link rows, no export left an extra file in the folder.
        if (!entry_swapped)
            QCOMPARE(QDir(dir().path())
                         .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries |
                                    QDir::Hidden),
                     QStringList({"out.h5p", "package.h5p", "pipe", "template.h5p"}));
    }

    // A record must be a JSON object nested at most 64 levels deep; one far deeper is refused with
    // the same message.
    void refused_records_fail_and_write_nothing_data() {
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("null") << QByteArray("null") << "The record must be a JSON object, not null";
        QTest::newRow("array") << QByteArray("[{}]")
                               << "The record must be a JSON object, not array";
        QTest::newRow("text") << QByteArray("\"words\"")
                              << "The record must be a JSON object, not string";
        QTest::newRow("65 levels")
            << QByteArray::fromStdString(nested_json(65)) << "JSON nested deeper than 64 levels";
        QTest::newRow("8,000 levels")
            << QByteArray::fromStdString(nested_json(8000)) << "JSON nested deeper than 64 levels";
    }

    // Checked through two exporters: the crossword's failure leaves the existing package as it
    // was, and fill_blanks creates no new file.
    void refused_records_fail_and_write_nothing() {
        QFETCH(QByteArray, refused);
        QFETCH(QString, message);
        const QString output = path("out.h5p");
        write_bytes(output, "the user's good package");
        CapturedOutput captured;
        QString reason;
        QVERIFY(
            !H5PExporter::export_crossword(Json::parse(refused.toStdString()), output, &reason));
        QCOMPARE(reason, message);
        QCOMPARE(captured.lines(), QStringList{"Error exporting crossword: " + message});
        QCOMPARE(file_bytes(output), QByteArray("the user's good package"));
        QVERIFY(
            !H5PExporter::export_fill_blanks(Json::parse(refused.toStdString()), path("new.h5p")));
        QVERIFY(!QFile::exists(path("new.h5p")));
    }

    // Exactly 64 levels, the bound itself, is exported and read back equal.
    void a_record_64_levels_deep_is_exported() {
        const Json deepest = Json::parse(nested_json(64));
        QVERIFY(H5PExporter::export_fill_blanks(deepest, path("out.h5p")));
        QCOMPARE(Json::parse(files_of(path("out.h5p")).at("content/content.json").toStdString()),
                 deepest);
    }

    // A disk that fills up half-way through the package.
    void a_failed_write_keeps_the_previous_package() {
        const QString output = path("out.h5p");
        write_bytes(output, "the user's good package");
        CapturedOutput captured;
        QString reason;
        bool exported = true;
        {
            // The limit holds only while full_disk lives, so the checks below run without it.
            FileSizeLimit full_disk(100);
            exported = H5PExporter::export_mark_words(record, output, &reason);
        }
        QVERIFY(!exported);
        QCOMPARE(reason, "Cannot write the package: File too large");
        QCOMPARE(captured.lines(),
                 QStringList{"Error exporting mark the words activity: " + reason});
        QCOMPARE(file_bytes(output), QByteArray("the user's good package"));
        // Only the old package remains in the folder: no partly written file is left.
        QCOMPARE(QDir(dir().path()).entryList(QDir::Files), QStringList{"out.h5p"});
    }

    void the_writer_stops_where_the_device_fails_data() {
        QTest::addColumn<qint64>("taken");
        QTest::newRow("at once") << qint64(0);
        QTest::newRow("half-way") << qint64(100);
    }

    void the_writer_stops_where_the_device_fails() {
        QFETCH(qint64, taken);
        // The package is built in memory from a template, apart from any write.
        const QByteArray package = H5PExporter::package(
            record, make_template({{"h5p.json", "{}"}, {"content/content.json", "{}"}}));
        // The package must be longer than taken, so the failure falls inside it.
        QVERIFY(package.size() > taken);
        FailingDevice device(taken, "No space left on device");
        try {
            H5PExporter::write_package(package, device);
            QFAIL("the write went through");
        } catch (const std::runtime_error& failure) {
            QCOMPARE(QString(failure.what()), "Cannot write the package: No space left on device");
        }
        // Exactly the first taken bytes reach the device: nothing is written after the failing
        // write.
        QCOMPARE(device.written(), package.first(taken));
    }

    // A temp_h5p_export folder in the working folder, with files in it, neither feeds the package
    // nor is changed or removed by the export.
    void working_folder_in_the_current_directory_is_left_alone() {
        QDir(dir().path()).mkpath("temp_h5p_export/content");
        write_bytes(path("temp_h5p_export/content/stale.txt"), "stale");
        write_bytes(path("temp_h5p_export/mine.txt"), "the user's own");
        QVERIFY(H5PExporter::export_crossword(record, path("out.h5p")));
        const auto files = files_of(path("out.h5p"));
        QVERIFY(!files.count("content/stale.txt"));
        QVERIFY(!files.count("mine.txt"));
        QCOMPARE(file_bytes(path("temp_h5p_export/content/stale.txt")), QByteArray("stale"));
        QCOMPARE(file_bytes(path("temp_h5p_export/mine.txt")), QByteArray("the user's own"));
    }

    void each_template_makes_a_package_data() { activity_columns(); }

    // Checks each shipped template's h5p.json: its preloaded dependencies match the activity's
    // library list in order, the first names the main library, and the fixed fields hold the
    // listed values. It then exports the shared record and compares the package with the template.
    void each_template_makes_a_package() {
        QFETCH(QString, activity);
        const ActivityTemplate& exporter = activities.at(activity);
        const QString template_path = H5PExporter::template_path(activity);
        const auto template_files = files_of(template_path);

        const Json h5p = Json::parse(template_files.at("h5p.json").toStdString());
        QStringList libraries;
        for (const Json& dependency : h5p.at("preloadedDependencies"))
            libraries << QString("%1 %2.%3")
                             .arg(QString::fromStdString(dependency.at("machineName")))
                             .arg(dependency.at("majorVersion").get<int>())
                             .arg(dependency.at("minorVersion").get<int>());
        QCOMPARE(libraries, exporter.libraries);
        // The main library is the machine name of the first dependency, the part before the space.
        QCOMPARE(QString::fromStdString(h5p.at("mainLibrary")), libraries[0].section(' ', 0, 0));
        QCOMPARE(h5p.at("language"), "en");
        QCOMPARE(h5p.at("license"), "U");
        QCOMPARE(h5p.at("embedTypes"), Json::array({"iframe"}));
        QVERIFY(h5p.at("title").is_string());
        QVERIFY(Json::parse(template_files.at("content/content.json").toStdString()).is_object());

        const QString output = path(activity + ".h5p");
        QVERIFY(exporter.exporter(record, output, nullptr));
        auto package_files = files_of(output);
        QCOMPARE(package_files.at("content/content.json"), H5PExporter::content_json(record));
        // Apart from content.json, the package holds exactly the template's files, each with the
        // same bytes.
        package_files.erase("content/content.json");
        auto other_template_files = template_files;
        other_template_files.erase("content/content.json");
        QVERIFY(package_files == other_template_files);
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestH5PExporter)
#include "test_h5p_exporter.moc"
