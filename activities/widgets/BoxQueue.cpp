#include "BoxQueue.h"

#include <QEventLoop>
#include <QScopeGuard>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct AskedBox {
    const QWidget* window;
    BoxQueue::Show show;
    bool shown = false;
};

struct Queues {
    // Not shown yet, oldest first.
    std::deque<std::shared_ptr<AskedBox>> asked;
    // The windows whose box is open, once for each.
    std::vector<const QWidget*> open;
    // The event loops of the boxes waiting for a box to close.
    std::vector<QEventLoop*> waits;
};

Queues& queues() {
    static Queues state;
    return state;
}

bool box_open(const QWidget* window) {
    return std::ranges::find(queues().open, window) != queues().open.end();
}

std::shared_ptr<AskedBox> take_first_of(const QWidget* window) {
    auto& asked = queues().asked;
    const auto first = std::ranges::find(
        asked, window, [](const std::shared_ptr<AskedBox>& box) { return box->window; });
    std::shared_ptr<AskedBox> taken = *first;
    asked.erase(first);
    return taken;
}

void wait_for_a_close() {
    QEventLoop loop;
    queues().waits.push_back(&loop);
    loop.exec();
    std::erase(queues().waits, &loop);
}

// Every waiting box looks again once the loops above its own have ended.
void close_box_of(const QWidget* window) {
    auto& open = queues().open;
    open.erase(std::ranges::find(open, window));
    for (QEventLoop* loop : queues().waits)
        loop->quit();
}

void show_open(AskedBox& box) {
    queues().open.push_back(box.window);
    bool closed = false;
    const std::function<void()> close = [&closed, window = box.window] {
        if (!std::exchange(closed, true))
            close_box_of(window);
    };
    const auto closing = qScopeGuard([&] {
        close();
        box.shown = true;
    });
    box.show(close);
}

} // namespace

void BoxQueue::show_in_turn(const QWidget* window, const Show& show) {
    const auto mine = std::make_shared<AskedBox>(AskedBox{window, show});
    queues().asked.push_back(mine);
    while (!mine->shown) {
        if (box_open(window))
            wait_for_a_close();
        else
            show_open(*take_first_of(window));
    }
}
