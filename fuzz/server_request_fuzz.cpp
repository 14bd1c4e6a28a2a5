// Request bodies from outside, as the server's cloud service receives them.
//
// Input: one byte choosing the form, then the rest. As a raw body the rest goes in as it
// stands (form field, percent escapes, hex, the token layer). As a request the rest is
// the deciphered request text: it is enciphered under a freshly issued call token, with
// every "@session" replaced by a valid session token, so that each function's own
// parameter reading is reached.
#include <nlohmann/json.hpp>

#include "appserver/cloud_service.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_service.h"
#include "wire/protocol.h"

namespace {

using namespace sscplan;
using namespace sscplan::appserver;
using fuzz::require;

constexpr std::int64_t kNow = fuzz::kServiceNow;
const std::string kBase = "http://127.0.0.1:19300";

fuzz::ScratchService& service() {
    static fuzz::ScratchService instance;
    return instance;
}

std::string replaceAll(std::string text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != text.npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void requireWellFormedReply(const ServiceReply& reply) {
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    require(body.is_object(), "every reply is a JSON object");
    for (const char* key : {"errcode", "msg", "data"}) {
        require(body.contains(key) && body[key].is_string(), "every reply has its three texts");
    }
    require(body["errcode"] == reply.errcode, "the logged code is the code sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::ScratchService& s = service();
    const std::string rest(fuzz::inputText(data + 1, size - 1));
    std::string body;
    if (data[0] % 2 == 0) {
        body = rest;
    } else {
        const std::string request = replaceAll(rest, "@session", s.sessions->issue(1017, kNow));
        body = "DATA=" +
               protocol::encodePayload(protocol::percentEncode(request), s.callTokens->issue(kNow));
    }
    requireWellFormedReply(s.service->handle(body, kBase));
    return 0;
}
