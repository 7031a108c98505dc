/*
 * Measures nesting depth-first before anything else walks a value, counting the top level as 1,
 * and throws TooDeep at the first array or object past largest.
 */
#include "JsonDepth.h"

namespace {

bool nests_deeper_than_largest(const Json& value, int level) {
    if (!value.is_structured())
        return false;
    if (level > JsonDepth::largest)
        return true;
    for (const Json& child : value)
        if (nests_deeper_than_largest(child, level + 1))
            return true;
    return false;
}

} // namespace

void JsonDepth::check(const Json& value) {
    if (nests_deeper_than_largest(value, 1))
        throw BoundedJson::TooDeep();
}
