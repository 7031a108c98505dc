#include "FileDescriptor.h"
#include "OpenDescriptors.h"
#include "PackageTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The error a rename with a condition fails with in this program while not 0: that of a file
// system that cannot rename so (EINVAL), or of a kernel without the call (ENOSYS).
std::atomic<int> conditional_rename_error = 0;
std::atomic<int> conditional_renames_refused = 0;
// The error a flush to the disk fails with in this program while not 0.
std::atomic<int> flush_error = 0;

} // namespace

// Takes the C library's place in this program, so that the export meets a file system without the
// one-step swap whenever a test asks.
extern "C" int renameat2(int old_folder, const char* old_name, int new_folder, const char* new_name,
                         unsigned int flags) noexcept {
    if (flags != 0 && conditional_rename_error != 0) {
        ++conditional_renames_refused;
        errno = conditional_rename_error;
        return -1;
    }
    return int(::syscall(SYS_renameat2, old_folder, old_name, new_folder, new_name, flags));
}

// The same for a disk that fails to take what was written.
extern "C" int fsync(int descriptor) {
    if (flush_error != 0) {
        errno = flush_error;
        return -1;
    }
    return int(::syscall(SYS_fsync, descriptor));
}

namespace {

const QByteArray previous_package("the previous package");
const QByteArray new_package("the new package");
const QByteArray other_file("another process's file");

// What is at a name: its kind and identity, a regular file's bytes too.
struct EntryState {
    mode_t kind = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray bytes;
    bool operator==(const EntryState&) const = default;
};

// Every entry of folder, links and pipes as themselves, none of them opened for reading but files.
std::map<QString, EntryState> folder_state(const QString& folder) {
    std::map<QString, EntryState> state;
    const QStringList names = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::System |
                                                     QDir::AllEntries | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder + '/' + name;
        struct stat status{};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        EntryState entry{status.st_mode & S_IFMT, status.st_dev, status.st_ino, {}};
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                entry.bytes = file.readAll();
        }
        state[name] = entry;
    }
    return state;
}

// One line an entry, for a comparison that shows what differs.
QStringList described(const std::map<QString, EntryState>& state) {
    QStringList lines;
    for (const auto& [name, entry] : state)
        lines << QStringLiteral("%1: kind %2, file %3:%4, %5 bytes %6")
                     .arg(name)
                     .arg(entry.kind, 0, 8)
                     .arg(entry.device)
                     .arg(entry.inode)
                     .arg(entry.bytes.size())
                     .arg(QString::fromUtf8(entry.bytes));
    return lines;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void make_pipe(const QString& path) {
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

void remove(const QString& path) {
    QCOMPARE(::unlink(QFile::encodeName(path).constData()), 0);
}

void move(const QString& from, const QString& to) {
    QCOMPARE(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

// What another process does to the folder between the export's look at its target and the
// replacement; target is the target's path, aside a free name beside it.
using Change = std::function<void(const QString& target, const QString& aside)>;

struct ChangeCase {
    const char* name;
    bool file_at_start;
    Change change;
    const char* refusal; // none when the export goes through
};

const char* const not_regular = "it is not a regular file";
const char* const changed = "it changed while the package was written";

const ChangeCase change_cases[] = {
    {"nothing changed", true, [](const QString&, const QString&) {}, nullptr},
    {"nothing changed, nothing there", false, [](const QString&, const QString&) {}, nullptr},
    {"file removed, pipe made", true,
     [](const QString& target, const QString&) {
         remove(target);
         make_pipe(target);
     },
     not_regular},
    {"file moved aside, pipe made", true,
     [](const QString& target, const QString& aside) {
         move(target, aside);
         make_pipe(target);
     },
     not_regular},
    {"pipe made where nothing was", false,
     [](const QString& target, const QString&) { make_pipe(target); }, not_regular},
    {"file moved aside, a link to it made", true,
     [](const QString& target, const QString& aside) {
         move(target, aside);
         QVERIFY(QFile::link(QFileInfo(aside).fileName(), target));
     },
     not_regular},
    {"file removed", true, [](const QString& target, const QString&) { remove(target); }, changed},
    {"file removed, another file made", true,
     [](const QString& target, const QString&) {
         remove(target);
         write_file(target, other_file);
     },
     changed},
    {"file made where nothing was", false,
     [](const QString& target, const QString&) { write_file(target, other_file); }, changed},
    {"file replaced by another in one step", true,
     [](const QString& target, const QString& aside) {
         write_file(aside, other_file);
         move(aside, target);
     },
     changed},
    {"file moved aside and put back", true,
     [](const QString& target, const QString& aside) {
         move(target, aside);
         move(aside, target);
     },
     nullptr},
};

// How the file system renames: in one step with a condition, or only unconditionally.
const std::pair<const char*, int> rename_kinds[] = {
    {"one-step swap", 0}, {"no conditional rename", EINVAL}, {"no renameat2", ENOSYS}};

// While it lives, renames with a condition fail with error.
class ConditionalRenames {
public:
    explicit ConditionalRenames(int error) { conditional_rename_error = error; }
    ~ConditionalRenames() { conditional_rename_error = 0; }
    ConditionalRenames(const ConditionalRenames&) = delete;
    ConditionalRenames& operator=(const ConditionalRenames&) = delete;
};

// While it lives, the process's mask is mask.
class ProcessMask {
public:
    explicit ProcessMask(mode_t mask)
        : previous_(::umask(mask)) {}
    ~ProcessMask() { ::umask(previous_); }
    ProcessMask(const ProcessMask&) = delete;
    ProcessMask& operator=(const ProcessMask&) = delete;

private:
    mode_t previous_;
};

mode_t mode_of(const QString& path) {
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The error with which another user's process fails to open name in folder for reading, 0 when
// it opens it, -1 when no such process ran. It runs as a user nobody is here, and reaches the
// folder through the descriptor this process holds, whoever may pass the folders above.
int another_users_open_error(int folder, const QByteArray& name) {
    const uid_t other_user = 4321;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(other_user) != 0 || ::setuid(other_user) != 0)
            ::_exit(255);
        const int opened = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC);
        ::_exit(opened >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class TestPackageTarget : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // Whatever another process puts at the target, or moves away from it, after the export looked
    // at it is never replaced: only the file looked at, held since, or still nothing. The change
    // comes after the package is written, just before it takes the target's place, on a file
    // system with the one-step swap and on those without.
    void an_entry_changed_before_the_replace_is_left_in_place_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("rename_error");
        for (const auto& [kind, error] : rename_kinds)
            for (int change = 0; change < int(std::size(change_cases)); ++change)
                QTest::addRow("%s, %s", change_cases[change].name, kind) << change << error;
    }

    void an_entry_changed_before_the_replace_is_left_in_place() {
        QFETCH(int, change);
        QFETCH(int, rename_error);
        const ChangeCase& row = change_cases[change];
        const QString target = dir_->filePath("out.h5p");
        if (row.file_at_start)
            write_file(target, previous_package);
        const ConditionalRenames renames(rename_error);
        const int refused_before = conditional_renames_refused;
        const QStringList descriptors = open_descriptors();

        std::map<QString, EntryState> expected;
        QString failure;
        bool replacing = false;
        try {
            PackageTarget replaced(target);
            QFile& replacement = replaced.open_replacement();
            QCOMPARE(replacement.write(new_package), new_package.size());
            row.change(target, dir_->filePath("aside"));
            expected = folder_state(dir_->path());
            std::erase_if(expected, [](const auto& entry) {
                return entry.first.startsWith(".quorvane-export-");
            });
            replacing = true;
            replaced.replace();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        // Only the replace may refuse: the target was a file or nothing when it was looked at.
        QVERIFY2(replacing, qPrintable(failure));
        const std::map<QString, EntryState> after = folder_state(dir_->path());

        if (row.refusal) {
            QCOMPARE(failure, "Cannot replace " + target + ": " + row.refusal);
        } else {
            QCOMPARE(failure, QString());
            QVERIFY(after.count("out.h5p"));
            QCOMPARE(after.at("out.h5p").kind, mode_t(S_IFREG));
            QCOMPARE(after.at("out.h5p").bytes, new_package);
            QVERIFY(!expected.count("out.h5p") ||
                    after.at("out.h5p").inode != expected.at("out.h5p").inode);
            expected["out.h5p"] = after.at("out.h5p");
        }
        QCOMPARE(described(after), described(expected));
        QCOMPARE(open_descriptors(), descriptors);
        // The file system without the one-step swap is the one met.
        QCOMPARE(conditional_renames_refused > refused_before, rename_error != 0);
    }

    // While the package is written, no other user can open it, whatever mode it takes when it
    // replaces the target: the previous file's, or for a new one what the process's mask gives.
    void nobody_else_opens_the_package_while_it_is_written_data() {
        QTest::addColumn<int>("previous_mode"); // 0: nothing at the target at the start
        QTest::addColumn<int>("error_after");   // another user's open of the package in place
        QTest::newRow("new file") << 0 << 0;
        QTest::newRow("over a file all may read") << 0644 << 0;
        QTest::newRow("over a file its owner's alone") << 0600 << EACCES;
    }

    void nobody_else_opens_the_package_while_it_is_written() {
        QFETCH(int, previous_mode);
        QFETCH(int, error_after);
        if (::geteuid() != 0)
            QSKIP("Only root can run a process as another user");
        const ProcessMask mask(022);
        // Another user may look into the folder, and open there what all may read.
        QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0711), 0);
        const FileDescriptor folder(
            ::open(QFile::encodeName(dir_->path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        write_file(dir_->filePath("readable"), other_file);
        QCOMPARE(another_users_open_error(folder.get(), "readable"), 0);
        const QString target = dir_->filePath("out.h5p");
        if (previous_mode != 0) {
            write_file(target, previous_package);
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(previous_mode)), 0);
        }

        PackageTarget replaced(target);
        QFile& replacement = replaced.open_replacement();
        QCOMPARE(replacement.write(new_package), new_package.size());
        const QStringList written =
            QDir(dir_->path()).entryList({".quorvane-export-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(written.size(), 1);
        QCOMPARE(another_users_open_error(folder.get(), QFile::encodeName(written[0])), EACCES);
        replaced.replace();
        QCOMPARE(another_users_open_error(folder.get(), "out.h5p"), error_after);
    }

    // A new package takes the mode that the process's mask gives a new file, as any other
    // program's would.
    void a_new_package_takes_the_mode_of_the_mask_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("002") << 002 << 0664;
        QTest::newRow("027") << 027 << 0640;
        QTest::newRow("077") << 077 << 0600;
    }

    void a_new_package_takes_the_mode_of_the_mask() {
        QFETCH(int, mask);
        QFETCH(int, mode);
        const ProcessMask held{mode_t(mask)};
        const QString target = dir_->filePath("out.h5p");
        PackageTarget replaced(target);
        QFile& replacement = replaced.open_replacement();
        QCOMPARE(replacement.write(new_package), new_package.size());
        replaced.replace();
        QCOMPARE(QString::number(mode_of(target), 8), QString::number(mode, 8));
    }

    // A package the disk did not take in full never takes the target's place, which keeps what
    // was there, and leaves nothing beside it.
    void a_failed_flush_keeps_what_was_there_data() {
        QTest::addColumn<bool>("file_at_start");
        QTest::newRow("previous package") << true;
        QTest::newRow("nothing") << false;
    }

    void a_failed_flush_keeps_what_was_there() {
        QFETCH(bool, file_at_start);
        const QString target = dir_->filePath("out.h5p");
        if (file_at_start)
            write_file(target, previous_package);
        const std::map<QString, EntryState> before = folder_state(dir_->path());
        const QStringList descriptors = open_descriptors();

        QString failure;
        try {
            PackageTarget replaced(target);
            QFile& replacement = replaced.open_replacement();
            QCOMPARE(replacement.write(new_package), new_package.size());
            flush_error = EIO;
            replaced.replace();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        flush_error = 0;
        QCOMPARE(failure, "Cannot write " + target + ": " + qt_error_string(EIO));
        QCOMPARE(described(folder_state(dir_->path())), described(before));
        QCOMPARE(open_descriptors(), descriptors);
    }
};

QTEST_GUILESS_MAIN(TestPackageTarget)
#include "test_package_target.moc"
