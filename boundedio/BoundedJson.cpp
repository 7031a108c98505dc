#include "BoundedJson.h"

#include "SeededHash.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// Builds the value from the parser's events as nlohmann's own DOM builder does, but for three
// things: a container that would open deeper than largest_depth is refused, so is a value past
// largest_values, and the key of a large object is found through an index, where a search of all
// its members would make an object cost the square of their count. (nlohmann's parser with a
// callback is no answer either: it rescans the parent each time a child ends.)
class BoundedDomBuilder {
public:
    using string_t = Json::string_t;
    // The members of an object in their order: what ordered_json's object is built on.
    using Members = Json::object_t::Container;

    explicit BoundedDomBuilder(Json& root)
        : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const string_t&) { return add(value); }
    // The parser lets its string go (its interface allows it): a long text is not copied.
    bool string(string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // A repeated key keeps its first place and takes the last value, as operator[] does.
    bool key(string_t& key) {
        Open& open = open_.back();
        Members& members = open.value->get_ref<Json::object_t&>();
        const std::size_t place = open.place_of(key, members);
        if (place == members.size()) {
            members.emplace_back(key, nullptr);
            open.added(place);
        }
        member_ = &members[place].second;
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

private:
    // Below this many members a key is searched for, as ordered_json itself does.
    static constexpr std::size_t indexed_from = 16;

    // An object's index holds the places of its members, each found by its key where it is kept.
    // The keys are the sender's choice, hence the seeded hash.
    struct KeyHash {
        const Members* members;
        using is_transparent = void;
        std::size_t operator()(std::size_t place) const { return (*this)((*members)[place].first); }
        std::size_t operator()(const string_t& key) const { return SeededHash{}(key); }
    };
    struct KeyEqual {
        const Members* members;
        using is_transparent = void;
        const string_t& key(std::size_t place) const { return (*members)[place].first; }
        const string_t& key(const string_t& key) const { return key; }
        bool operator()(const auto& a, const auto& b) const { return key(a) == key(b); }
    };
    using KeyIndex = std::unordered_set<std::size_t, KeyHash, KeyEqual>;

    struct Open {
        Json* value;
        std::unique_ptr<KeyIndex> index;

        // Where key already is among members, else members.size().
        std::size_t place_of(const string_t& key, const Members& members) {
            if (!index && members.size() < indexed_from) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (members[i].first == key)
                        return i;
                return members.size();
            }
            if (!index) {
                index = std::make_unique<KeyIndex>(0, KeyHash{&members}, KeyEqual{&members});
                for (std::size_t i = 0; i < members.size(); ++i)
                    index->insert(i);
            }
            const auto found = index->find(key);
            return found == index->end() ? members.size() : *found;
        }
        void added(std::size_t place) {
            if (index)
                index->insert(place);
        }
    };

    template <class Value> Json* place(Value&& value) {
        if (++values_ > std::size_t(BoundedJson::largest_values))
            throw BoundedJson::TooManyValues();
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.emplace_back(std::forward<Value>(value));
            return &elements.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    template <class Value> bool add(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }

    // The new container is at level open_.size() + 1.
    bool open(Json::value_t kind) {
        if (open_.size() >= std::size_t(BoundedJson::largest_depth))
            throw BoundedJson::TooDeep();
        open_.push_back({place(kind), nullptr});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Open> open_;
    // Where the value of the last key read goes.
    Json* member_ = nullptr;
    std::size_t values_ = 0;
};

} // namespace

BoundedJson::TooDeep::TooDeep()
    : Refused("JSON nested deeper than " + std::to_string(largest_depth) + " levels") {}

BoundedJson::TooManyValues::TooManyValues()
    : Refused("JSON holding more than " + std::to_string(largest_values) + " values") {}

Json BoundedJson::parse(std::string_view text) {
    Json value;
    BoundedDomBuilder builder(value);
    Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    return value;
}

Json BoundedJson::parse_or_discarded(std::string_view text) {
    try {
        return parse(text);
    } catch (const Json::exception&) {
    } catch (const Refused&) {
    }
    return Json(Json::value_t::discarded);
}
