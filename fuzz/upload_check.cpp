// The upload path's check: a fresh in-memory board per input, the verifier shared.
#include "upload_check.hpp"

#include <httplib.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "leaderboard/api.hpp"
#include "leaderboard/store.hpp"
#include "leaderboard/verify.hpp"

namespace fuzz {

// Splits the input at its first newline into a request target and a body, posts both to an Api
// over a store opened for this one call, and judges the reply by its status. A 201 must carry its
// six fields and have its demo in the store; another accepted status must carry two strings, error
// and reason. The caller's status is written once a reply exists, so a failure during set-up
// leaves it untouched.
std::string checkUpload(std::string_view input, int* status) {
    // Small bounds: an input that replays for long says nothing more than one that stops.
    static leaderboard::Verifier verifier(1, 4, app::ReplayBounds{600.0, 200000, 2.0, 0});
    auto opened = leaderboard::openStore(":memory:", 1);
    if (!opened.ok()) return "the in-memory store did not open: " + opened.reason();
    leaderboard::Store& store = *opened.value();
    if (!store.addSession({kUploadSession, kUploadSeed, 0, INT64_C(4102444800000)}).ok()) return "the session was not added";
    leaderboard::Api api(store, verifier, leaderboard::ApiLimits{});

    const std::size_t lineEnd = input.find('\n');
    const std::string target(input.substr(0, lineEnd));
    // Without a newline the whole input is the target. The test is needed because npos + 1 wraps
    // to 0, which would make the whole input the body as well.
    const std::string_view body = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    httplib::Params query;
    if (const std::size_t q = target.find('?'); q != std::string::npos) httplib::detail::parse_query_text(target.substr(q + 1), query);
    const leaderboard::Reply reply = api.postRun(query, "application/octet-stream", body, "127.0.0.1");
    if (status) *status = reply.status;

    switch (reply.status) {
    case 201: case 413: case 415: case 422: case 429: case 503: break;
    default: return "status " + std::to_string(reply.status);
    }
    // With exceptions turned off, malformed text gives a discarded value, which the object test
    // then refuses.
    const nlohmann::json j = nlohmann::json::parse(reply.body, nullptr, false);
    if (!j.is_object()) return "the reply is not a JSON object: " + reply.body;
    if (reply.status == 201) {
        for (const char* key : {"id", "score", "kills", "seconds", "rank", "of"})
            if (!j.contains(key)) return std::string("a 201 without ") + key;
        if (!store.demo(j["id"].get<std::string>()).value()) return "a 201 whose demo was not stored";
        return "";
    }
    if (!j.contains("error") || !j["error"].is_string() || !j.contains("reason") || !j["reason"].is_string())
        return "a refusal without its words and reason: " + reply.body;
    return "";
}

}  // namespace fuzz
