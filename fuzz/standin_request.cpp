// A client's request body through the stand-in's reading of JSON requests: an object within the
// depth bound, which the routes may copy and write, or a refusal with a text for the client.

#include "BoundedJson.h"
#include "JsonRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const nlohmann::ordered_json request =
            JsonRequest::object(std::string(reinterpret_cast<const char*>(data), size));
        if (!request.is_object())
            std::abort();
        const nlohmann::ordered_json copy = request;
        // Written and read again within the bound.
        BoundedJson::parse(copy.dump());
    } catch (const std::invalid_argument& refusal) {
        if (std::string(refusal.what()).empty())
            std::abort();
    }
    return 0;
}
