// HTTP from the program, through libcurl: one request at a time on the calling thread, only
// http:// and https://, no redirects, every part bounded (time, size of the answer).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "machine/result.hpp"

namespace client {

struct HttpLimits {
    long connectMs = 5000;               // to reach the server
    long totalMs = 20000;                // the whole exchange
    std::size_t maxAnswerBytes = 64 << 10;
    const std::atomic<bool>* cancel = nullptr;  // set: the exchange is given up at once
};

struct HttpAnswer {
    long status = 0;
    std::string body;
    std::string contentType;
};

// GET (body empty and method "GET") or POST of body as contentType. Fails, with a reason a
// player reads, when no answer came whole: the server unreachable, too slow, or too long.
platform::Result<HttpAnswer> httpRequest(const std::string& url, std::string_view method, std::string_view body,
                                         std::string_view contentType, const HttpLimits& limits);

// Text for a URL's query: every byte but letters, digits and -._~ as %XX.
std::string urlEncoded(std::string_view text);

}  // namespace client
