// The cloud-function protocol's share of the server's work for one newestdraw call: the
// enciphered call token, the request deciphered under the newest token, and the
// enciphered reply; and the cost of each older candidate token a request is tried under.
#include <benchmark/benchmark.h>

#include <string>

#include "wire/protocol.h"

namespace {

using namespace sscplan::protocol;

const std::string kToken = "0123456789abcdef";
const std::string kRequest =
    percentEncode(R"({"rand":"4711","funname":"newestdraw","appid":"10086",)"
                  R"("session":"00000000aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"})");
const std::string kReply = R"({"code":0,"data":"20241213-042|3,1,4,1,5|2024-12-13 14:00:00"})";

void ServerSideOfNewestDraw(benchmark::State& state) {
    const std::string payload = encodePayload(kRequest, kToken);
    std::string request;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeToken(kToken));
        benchmark::DoNotOptimize(decodePayload(payload, kToken, request));
        benchmark::DoNotOptimize(encodeReplyData(kReply, 4711));
    }
}
BENCHMARK(ServerSideOfNewestDraw);

void OlderCandidateToken(benchmark::State& state) {
    const std::string payload = encodePayload(kRequest, kToken);
    std::string request;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePayload(payload, "0123456789abcdee", request));
    }
}
BENCHMARK(OlderCandidateToken);

}  // namespace
