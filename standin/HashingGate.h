#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// Bounds the password hashing done at once, so that hashing cannot take every processor from the
// rest of the service. Clients waiting for a slot take turns by client address: however many
// requests one address sends, a request from another address waits for at most one turn of each
// address waiting before it.
class HashingGate {
public:
    explicit HashingGate(std::size_t slot_count);
    HashingGate(const HashingGate&) = delete;
    HashingGate& operator=(const HashingGate&) = delete;

    // Runs work on the calling thread once the client's turn has come, and returns its result.
    // Throws std::runtime_error once the gate is closed, also while waiting for the turn.
    template <typename Work> auto run(const std::string& client, Work work) {
        const Slot slot(*this, client);
        return work();
    }

    // The requests waiting for their turn now.
    std::size_t waiting() const;
    // For good: every request waiting, and every later one, is turned away; work running goes on.
    void shut();

private:
    class Slot {
    public:
        Slot(HashingGate& gate, const std::string& client);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        HashingGate& gate_;
    };

    void enter(const std::string& client);
    void leave();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t free_slots_;
    // Addresses with waiting requests, in the order of their turns; each with its waiting
    // requests' tickets, oldest first.
    std::deque<std::string> turns_;
    std::map<std::string, std::deque<unsigned long long>> waiting_;
    unsigned long long next_ticket_ = 0;
    bool closed_ = false;
};
