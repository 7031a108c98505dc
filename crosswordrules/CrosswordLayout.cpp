/*
 * Lays answers out on a square grid of grid_size cells per side, crossing each new answer with
 * letters already placed, and reports the answers that could not be fitted. unplaced sorts the
 * answers longest first and runs up to attempts attempts with one seeded generator. Each attempt
 * builds a Grid, puts the longest answer across or down the middle, then tries the rest in passes
 * until a pass places nothing. All attempts draw on one work counter that Grid lowers as it
 * compares letters, and an attempt cut short by it counts for nothing.
 */
#include "CrosswordLayout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int side = CrosswordLayout::grid_size;
// Empty cells hold 0, and cells_ starts out all empty.
constexpr char16_t no_letter = 0;

struct Position {
    int row;
    int column;
    bool across;
};

// One attempt's grid, and the work all attempts may still do.
class Grid {
public:
    // Holds a reference, so every Grid of one run draws on the caller's counter.
    explicit Grid(long long& work_left)
        : work_left_(work_left) {}

    bool out_of_work() const { return work_left_ <= 0; }

    void place(const QString& answer, Position at) {
        for (int i = 0; i < answer.size(); ++i) {
            // A cell that already holds a letter is one the answer crosses; only newly filled
            // cells go to filled_, so each cell is listed once.
            char16_t& cell = cells_[index(at, i)];
            if (cell == no_letter) {
                cell = answer[i].unicode();
                filled_.push_back(index(at, i));
            }
        }
    }

    // Every place where answer may go, one for each letter it would cross there.
    std::vector<Position> places_for(const QString& answer) {
        std::vector<Position> places;
        // Each filled cell is tried against each letter of the answer. Where letter i matches, the
        // answer would start i cells to the left of that cell going across, or i cells above it
        // going down.
        for (const int filled : filled_) {
            const int row = filled / side;
            const int column = filled % side;
            for (int i = 0; i < answer.size(); ++i) {
                // One unit of work for each letter compared; once the work runs out, the places
                // found so far are dropped and the caller sees out_of_work.
                if (--work_left_ < 0)
                    return {};
                if (answer[i].unicode() != cells_[filled])
                    continue;
                // A place that crosses two letters is found twice, so the random pick favours
                // places with more crossings.
                for (const Position at :
                     {Position{row, column - i, true}, Position{row - i, column, false}})
                    if (fits(answer, at))
                        places.push_back(at);
            }
        }
        return places;
    }

    bool fits(const QString& answer, Position at) {
        const int length = int(answer.size());
        // A place is refused when its start or end lies outside the grid, or when the answer would
        // lie wholly on letters already there (as "CAT" over "CATS"). It is also refused when a
        // letter sits just before the start or just after the end, which would join the answer to
        // another word.
        if (!inside(at.row, at.column) || covers_whole_answer(answer, at) ||
            !inside_at(at, length - 1) || !free_at(at, -1) || !free_at(at, length))
            return false;
        for (int i = 0; i < length; ++i) {
            // Three units of work for each letter: the cell itself and its two neighbours.
            work_left_ -= 3;
            const char16_t own = cells_[index(at, i)];
            if (own != no_letter && own != answer[i].unicode())
                return false;
            // A neighbour across the answer's line only where the answer crosses another.
            if (own == no_letter && (!free_beside(at, i, -1) || !free_beside(at, i, 1)))
                return false;
        }
        return true;
    }

private:
    static bool inside(int row, int column) {
        return row >= 0 && row < side && column >= 0 && column < side;
    }

    static int row_of(Position at, int i) { return at.row + (at.across ? 0 : i); }
    static int column_of(Position at, int i) { return at.column + (at.across ? i : 0); }

    static bool inside_at(Position at, int i) { return inside(row_of(at, i), column_of(at, i)); }

    static int index(Position at, int i) { return row_of(at, i) * side + column_of(at, i); }

    // Whether the cell i steps along the answer's line is outside the grid or empty.
    bool free_at(Position at, int i) const {
        return !inside_at(at, i) || cells_[index(at, i)] == no_letter;
    }

    // Whether the cell beside the answer's i-th cell, one step to -1 or 1, is outside or empty.
    bool free_beside(Position at, int i, int step) const {
        const int row = row_of(at, i) + (at.across ? step : 0);
        const int column = column_of(at, i) + (at.across ? 0 : step);
        return !inside(row, column) || cells_[row * side + column] == no_letter;
    }

    bool covers_whole_answer(const QString& answer, Position at) {
        for (int i = 0; i < answer.size(); ++i) {
            --work_left_;
            if (!inside_at(at, i) || cells_[index(at, i)] != answer[i].unicode())
                return false;
        }
        return true;
    }

    std::array<char16_t, side * side> cells_{};
    std::vector<int> filled_;
    long long& work_left_;
};

// The answers of one attempt that found no place; no value when the work ran out first.
std::optional<QStringList> attempt(const QStringList& longest_first, std::mt19937& random,
                                   long long& work_left) {
    Grid grid(work_left);
    const QString& first = longest_first.front();
    const bool across = random() % 2 == 0;
    const int middle = side / 2;
    // The first answer starts half its length before the middle: an answer of five letters starts
    // two cells before it.
    const int start = middle - int(first.size()) / 2;
    grid.place(first, across ? Position{middle, start, true} : Position{start, middle, false});
    QStringList group = longest_first.mid(1);
    while (!group.isEmpty()) {
        QStringList left;
        for (const QString& answer : group) {
            const std::vector<Position> places = grid.places_for(answer);
            if (grid.out_of_work())
                return std::nullopt;
            if (places.empty())
                left << answer;
            else
                grid.place(answer, places[random() % places.size()]);
        }
        // A pass that places nothing ends the attempt. Later passes still help, because each
        // placement adds letters that other answers may cross.
        if (left.size() == group.size())
            return left;
        group = left;
    }
    return QStringList();
}

} // namespace

QStringList CrosswordLayout::unplaced(const QStringList& answers, long long work) {
    if (answers.isEmpty())
        return {};
    QStringList longest_first = answers;
    // A stable sort, so answers of equal length keep their given order.
    std::stable_sort(longest_first.begin(), longest_first.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // An answer longer than the grid can never fit, so every answer is reported, longest first.
    if (longest_first.front().size() > grid_size)
        return longest_first;
    // The seed is fixed, so the layout depends only on the answers and the work given.
    std::mt19937 random(1);
    long long work_left = work;
    // With no attempt finished, none of the answers after the first found its place.
    QStringList fewest = longest_first.mid(1);
    // Attempts stop early once the shared work is spent; an attempt cut short leaves fewest as it
    // was.
    for (int i = 0; i < attempts && work_left > 0; ++i) {
        const std::optional<QStringList> left = attempt(longest_first, random, work_left);
        if (left && left->isEmpty())
            return {};
        if (left && left->size() < fewest.size())
            fewest = *left;
    }
    return fewest;
}
