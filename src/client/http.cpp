// HTTP requests through libcurl.
#include "client/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "app/version.hpp"

namespace client {

namespace {

// Runs one HTTP exchange through libcurl and turns its outcome into an answer or a reason in plain
// words. During the transfer libcurl calls back into receive, which gathers the body up to the
// limit, and progress, which watches the caller's cancel flag. Either can end the transfer early,
// and httpRequest then reads the flag in Received and libcurl's result code to tell the cases
// apart. Each request has its own handle, freed on every return path.
struct Received {
    std::string body;
    std::size_t limit = 0;
    bool over = false;
};

// A body of exactly the limit is accepted; one byte more ends the transfer. The over flag records
// why, since libcurl itself reports just a failed write.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& r = *static_cast<Received*>(context);
    const std::size_t n = size * count;
    if (r.body.size() + n > r.limit) {
        r.over = true;
        return 0;  // ends the transfer
    }
    r.body.append(data, n);
    return n;
}

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(context);
    return cancel && cancel->load() ? 1 : 0;
}

struct CurlDone {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDone {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

platform::Result<HttpAnswer> httpRequest(const std::string& url, std::string_view method, std::string_view body,
                                         std::string_view contentType, const HttpLimits& limits) {
    // Global setup must happen once, and requests may come from several threads.
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, CurlDone> curl(curl_easy_init());
    if (!curl) return platform::failure("HTTP cannot be started");
    CURL* c = curl.get();
    Received received;
    received.limit = limits.maxAnswerBytes;
    std::string agent = "zarn3d/";
    agent.append(platform::kVersion);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as an ordinary answer with its 3xx status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalMs);
    // Stops early when the server declares too large a size; receive covers answers with no
    // declared size.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswerBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    if (limits.cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.cancel));
        // libcurl calls the progress function only when this is switched off.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    std::unique_ptr<curl_slist, ListDone> headers;
    if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so it must stay valid until the transfer ends. The size
        // is given apart because a string_view need not end in a zero byte.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        const std::string type = "Content-Type: " + std::string(contentType);
        headers.reset(curl_slist_append(nullptr, type.c_str()));
        // No "Expect: 100-continue" pause before a demo goes.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    const CURLcode done = curl_easy_perform(c);
    // Comes first: a transfer ended by receive would otherwise be reported below as an unreachable
    // server.
    if (received.over || done == CURLE_FILESIZE_EXCEEDED) return platform::failure("the server's answer is too long");
    if (done == CURLE_ABORTED_BY_CALLBACK) return platform::failure("the exchange was given up");
    if (done == CURLE_OPERATION_TIMEDOUT) return platform::failure("the server did not answer in time");
    if (done == CURLE_UNSUPPORTED_PROTOCOL) return platform::failure("only http:// and https:// addresses are used");
    if (done != CURLE_OK) return platform::failure(std::string("the server cannot be reached (") + curl_easy_strerror(done) + ")");
    // Any HTTP status counts as an answer, 404 too; judging it is left to the caller.
    HttpAnswer answer;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    char* type = nullptr;
    // The pointer belongs to the curl handle, so the text is copied before the handle is freed.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) answer.contentType = type;
    answer.body = std::move(received.body);
    return answer;
}

std::string urlEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up give valid indexes into kHex: byte 0xC3 becomes
        // %C3, a space %20.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace client
