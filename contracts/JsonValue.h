#pragma once

#include <QMetaType>

#include <nlohmann/json.hpp>

// The one value type for records, answers and request bodies: keys keep their order.
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(nlohmann::ordered_json)
