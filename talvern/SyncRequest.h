#pragma once

#include "JsonValue.h"

#include <QString>

// The AI proxy endpoint used when a caller names none; fixed when the library is built.
extern const QString DEFAULT_PROXY_URL;

// Posts message to api_url and blocks the calling thread until the exchange ends. Returns the
// proxy's reply object unchanged, null when the proxy answered the JSON literal null, or the
// failure record {"success": false, "error": ...}. Never throws for a failed exchange.
// timeout_seconds bounds the connection set-up and each wait for data, and three of them the
// whole exchange; only https endpoints are used, and answer headers above 32 MiB or a body above
// 16 MiB are refused.
Json send_message_sync(const QString& api_url, const QString& message, int timeout_seconds = 30);

// Sends message to api_url, or to DEFAULT_PROXY_URL when api_url is null or empty. Returns the
// reply's "response" member (null when absent) when its "success" is true, otherwise the whole
// reply or failure record. Throws JsonKindError when the proxy answered null.
Json quick_gemini_request(const QString& message, const QString& api_url = QString());
