#pragma once

#include "FileDescriptor.h"

#include <atomic>

// Ends a lesson reading from another thread: a reading that runs in a child process watches
// descriptor, and kills its child as soon as stop is called, also before the child has started.
class LessonReadingStop {
public:
    LessonReadingStop();
    LessonReadingStop(const LessonReadingStop&) = delete;
    LessonReadingStop& operator=(const LessonReadingStop&) = delete;

    // From any thread, any number of times.
    void stop();
    bool stopped() const { return stopped_; }

    // Readable once stopped; for poll.
    int descriptor() const { return descriptor_.get(); }

private:
    FileDescriptor descriptor_;
    std::atomic<bool> stopped_ = false;
};
