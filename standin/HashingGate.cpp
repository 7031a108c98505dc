/*
 * Lets at most slot_count callers of run hold a slot at once: Slot's constructor waits in enter,
 * and its destructor frees the slot in leave. Each waiting request gets a ticket queued under its
 * client address, while turns_ lists those addresses in round-robin order. A request proceeds only
 * when a slot is free, its address heads turns_ and its ticket heads that address's queue. Every
 * change wakes all waiters so each can re-check.
 */
#include "HashingGate.h"

#include <numeric>
#include <stdexcept>

namespace {

void turn_away() {
    throw std::runtime_error("The service is stopping");
}

} // namespace

HashingGate::HashingGate(std::size_t slot_count)
    : free_slots_(slot_count) {}

HashingGate::Slot::Slot(HashingGate& gate, const std::string& client)
    : gate_(gate) {
    gate_.enter(client);
}

HashingGate::Slot::~Slot() {
    gate_.leave();
}

void HashingGate::enter(const std::string& client) {
    std::unique_lock lock(mutex_);
    if (closed_)
        turn_away();
    const unsigned long long ticket = next_ticket_++;
    auto& tickets = waiting_[client];
    if (tickets.empty())
        turns_.push_back(client);
    tickets.push_back(ticket);
    // For example, if A queues two requests and B one, turns_ is A,B. A's first runs and A moves
    // to the back, giving B,A, so B runs before A's second.
    changed_.wait(lock, [&] {
        return closed_ ||
               (free_slots_ > 0 && turns_.front() == client && waiting_[client].front() == ticket);
    });
    // The turns no longer matter: every request still waiting is turned away too.
    if (closed_)
        turn_away();
    --free_slots_;
    turns_.pop_front();
    auto& still_waiting = waiting_[client];
    still_waiting.pop_front();
    if (still_waiting.empty())
        waiting_.erase(client);
    else
        turns_.push_back(client); // its next request waits for the other addresses' turns
    // The heads of turns_ and of a ticket queue have changed, so the next waiter must re-check.
    changed_.notify_all();
}

void HashingGate::leave() {
    {
        const std::lock_guard lock(mutex_);
        ++free_slots_;
    }
    changed_.notify_all();
}

std::size_t HashingGate::waiting() const {
    const std::lock_guard lock(mutex_);
    return std::accumulate(
        waiting_.begin(), waiting_.end(), std::size_t(0),
        [](std::size_t sum, const auto& client) { return sum + client.second.size(); });
}

void HashingGate::shut() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}
