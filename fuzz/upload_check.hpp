// The leaderboard's upload path as one input: a request's target ("/api/runs?session=...")
// on the first line, the body after it, run to the server's verdict on an in-memory board
// that has one session (kUploadSession, seed kUploadSeed, issued long ago). Shared by the
// libFuzzer target and the leaderboard's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

inline constexpr const char* kUploadSession = "0123456789abcdef01234567";
inline constexpr std::uint32_t kUploadSeed = 1234;

// "" when the verdict holds its contract: a status the path may answer, a JSON body, and for
// a refusal its words and machine word; else what failed. status: the reply's status.
std::string checkUpload(std::string_view input, int* status = nullptr);

}  // namespace fuzz
