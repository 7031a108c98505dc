/*
 * Gives a reading a stop flag and an eventfd that poll sees as readable once stop has been called.
 */
#include "LessonReadingStop.h"

#include <stdexcept>

#include <sys/eventfd.h>

LessonReadingStop::LessonReadingStop()
    : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!descriptor_.valid())
        throw std::runtime_error("Cannot make the reading's stop: no file descriptor left");
}

void LessonReadingStop::stop() {
    // The flag is set before the write, so a reader woken by poll already sees stopped() as true.
    stopped_ = true;
    const eventfd_t once = 1;
    eventfd_write(descriptor_.get(), once);
}
