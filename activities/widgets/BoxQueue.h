#pragma once

#include <functional>

class QWidget;

// The message boxes of each window, shown one at a time in the order they were asked for. An open
// box runs its own event loop, in which code can run that asks for another box of the window (the
// end of a fill, say, under the warning about a press): that box waits until the open one is
// closed and every box of the window asked for before it has been shown, so the teacher reads the
// boxes of a window in the order of their causes. Boxes of other windows do not wait.
class BoxQueue {
public:
    // Shows one box and returns once it is shown and closed; it calls closed as soon as the box
    // is closed, which is before it returns while an event loop run inside its own goes on.
    using Show = std::function<void(const std::function<void()>& closed)>;

    // Runs show once no box of window is open and the boxes of window asked for earlier have been
    // shown, then returns. A box may be shown from the call of a box asked for later, which came
    // to run first: the event loops of boxes nest. window is null for boxes without a parent.
    static void show_in_turn(const QWidget* window, const Show& show);
};
