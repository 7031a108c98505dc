/*
 * Tests FileDescriptor's ownership of a descriptor: it is closed when its owner is destroyed or
 * replaced, handed over whole by a move, kept on a move onto itself, and left open after release.
 * Pipe ends serve as real descriptors, and fcntl with F_GETFD tells whether a number is still
 * open.
 */
#include "FileDescriptor.h"

#include <QTest>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_open(int descriptor) {
    // F_GETFD returns -1 for a number that names no open descriptor; the checks rely on nothing
    // opening a descriptor between a close and the check, which could reuse the number.
    return ::fcntl(descriptor, F_GETFD) != -1;
}

// The two ends of a new pipe, each with its owner.
std::pair<FileDescriptor, FileDescriptor> pipe_ends() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// Out of line, so that no compiler sees the move onto itself.
void move_onto(FileDescriptor& target, FileDescriptor& source) {
    target = std::move(source);
}

} // namespace

class TestFileDescriptor : public QObject {
    Q_OBJECT

private slots:
    void closes_its_descriptor_when_it_goes() {
        auto [read_end, write_end] = pipe_ends();
        const int descriptor = read_end.get();
        QVERIFY(read_end.valid());
        {
            const FileDescriptor gone = std::move(read_end);
        }
        QVERIFY(!is_open(descriptor));
        // Only the read end went; its pipe partner stays open.
        QVERIFY(is_open(write_end.get()));
    }

    // The owner it was moved from closes nothing, whenever it goes.
    void a_moved_descriptor_is_closed_by_its_new_owner_alone() {
        auto [read_end, write_end] = pipe_ends();
        const int descriptor = read_end.get();
        std::optional<FileDescriptor> first(std::move(read_end));
        FileDescriptor second(std::move(*first));
        QVERIFY(!first->valid());
        first.reset();
        QVERIFY(is_open(descriptor));
        QCOMPARE(second.get(), descriptor);
        // Assigning an empty owner closes the descriptor that second held.
        second = FileDescriptor();
        QVERIFY(!is_open(descriptor));
    }

    void a_descriptor_moved_onto_an_owner_closes_the_one_it_held() {
        auto [read_end, write_end] = pipe_ends();
        const int replaced = read_end.get();
        const int taken = write_end.get();
        read_end = std::move(write_end);
        QVERIFY(!is_open(replaced));
        QVERIFY(is_open(taken));
        QCOMPARE(read_end.get(), taken);
        QVERIFY(!write_end.valid());
    }

    void a_descriptor_moved_onto_itself_stays_open() {
        auto [read_end, write_end] = pipe_ends();
        const int descriptor = read_end.get();
        // Through move_onto the self-move really happens at run time, and the descriptor must stay
        // held and open.
        move_onto(read_end, read_end);
        QCOMPARE(read_end.get(), descriptor);
        QVERIFY(is_open(descriptor));
    }

    void a_released_descriptor_is_left_open() {
        auto [read_end, write_end] = pipe_ends();
        int released = -1;
        {
            FileDescriptor owner = std::move(read_end);
            released = owner.release();
            QVERIFY(!owner.valid());
        }
        QVERIFY(is_open(released));
        // Taken back into an owner, so the released descriptor is closed when the test ends.
        const FileDescriptor closes_it(released);
    }
};

QTEST_GUILESS_MAIN(TestFileDescriptor)
#include "test_file_descriptor.moc"
