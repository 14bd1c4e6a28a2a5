/*
 * Answers one cloud-function request body at a time. start checks the body's size and DATA= form,
 * answers a GETRAND? exchange with a fresh call token, and otherwise has callTokens_ decipher the
 * hex payload into a Call. handleCall then checks the app id and session and dispatches on the
 * function name. Every reply is the ordered JSON {errcode, msg, data}. A select_draw_date call
 * instead comes back from start with storeRead set, which handle runs at once.
 */
#include "appserver/cloud_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>

#include "appserver/schedule.h"
#include "common/decimal.h"
#include "wire/protocol.h"

namespace sscplan::appserver {

// A call as read from the deciphered payload: rand and appid are decimal texts of at most nine
// digits, so appId's largest value, 999999999, fits an int32_t.
struct CloudService::Call {
    std::int64_t rand = 0;
    std::string funname;
    std::int32_t appId = 0;
    std::vector<std::string> params;
};

namespace {

// Members keep the order they are set in: the client cuts the table rows out of the raw
// reply text and relies on "data" being the last member at both levels.
using Json = nlohmann::ordered_json;

constexpr std::string_view kTokenRequest = "GETRAND?";

std::string replyText(const ErrorKind& kind, const std::string& data) {
    Json reply;
    reply["errcode"] = kind.code;
    reply["msg"] = kind.msg;
    reply["data"] = data;
    return reply.dump();
}

ServiceReply refuse(const ErrorKind& kind, std::string function) {
    // A refusal's data is an empty string, and its storeRead stays empty.
    return {replyText(kind, ""), std::move(function), kind.code, {}};
}

ServiceReply succeed(const std::string& data, std::string function) {
    return {replyText(kOk, data), std::move(function), kOk.code, {}};
}

// A decimal text of 1 to `maxDigits` digits whose value fits an int64_t.
std::optional<std::int64_t> decimal(std::string_view text, std::size_t maxDigits) {
    if (text.size() > maxDigits) return std::nullopt;
    return readDecimal<std::int64_t>(text);
}

std::optional<std::string> stringMember(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The functions the service implements; a call of any other is counted and logged under
// kUnknownName, so that made-up names cannot grow the metrics or the log's summary.
constexpr std::string_view kFunctions[] = {"init", "select_draw", "select_draw_date", "newestdraw",
                                           "getInit"};
constexpr const char* kUnknownName = "unknown";

std::string loggedName(const std::string& funname) {
    // Only the names in kFunctions are kept; any other, such as "foo", becomes "unknown".
    const bool implemented =
        std::find(std::begin(kFunctions), std::end(kFunctions), funname) != std::end(kFunctions);
    return implemented ? funname : kUnknownName;
}

// The reply data of select_draw and select_draw_date: a serialised object in the reply's
// "data" string, its own "data" the last member, so that the client's cut lifts exactly
// the rows.
ServiceReply tableReply(std::size_t count, const std::string& rows, std::string function) {
    Json table;
    // The count is sent as a string, not a number.
    table["count"] = std::to_string(count);
    table["data"] = rows;
    return succeed(table.dump(), std::move(function));
}

}  // namespace

ServiceReply CloudService::bodyTooLarge() { return refuse(kBodyTooLarge, "-"); }

ServiceReply CloudService::storeUnavailable(std::string function) {
    return refuse(kInternal, std::move(function));
}

ServiceReply CloudService::handle(std::string_view body, const std::string& baseUrl) const {
    // The deferred store read, if any, runs here on the caller's thread.
    ServiceReply reply = start(body, baseUrl);
    return reply.storeRead ? reply.storeRead() : reply;
}

ServiceReply CloudService::start(std::string_view body, const std::string& baseUrl) const {
    try {
        if (body.size() > kMaxBodyBytes) return bodyTooLarge();
        if (!body.starts_with("DATA=")) return refuse(kMalformedBody, "-");
        std::string value;
        const std::size_t end = body.find('&');  // other form fields are ignored
        // The payload runs from just after "DATA=" up to the first '&' or the end: for
        // "DATA=ab&x=1", end is 7 and the length 7 - 5 = 2 gives "ab".
        if (!protocol::percentDecode(body.substr(5, end == body.npos ? end : end - 5), value)) {
            return refuse(kMalformedBody, "-");
        }
        const std::int64_t now = clock_.unixSeconds();
        if (value.starts_with(kTokenRequest)) {
            // The digits after GETRAND? are only checked, up to twenty of them; the token is
            // issued for the server's own current time.
            if (!decimal(std::string_view(value).substr(kTokenRequest.size()), 20)) {
                return refuse(kMalformedBody, "GETRAND");
            }
            return succeed(protocol::encodeToken(callTokens_.issue(now)), "GETRAND");
        }
        if (value.empty() || value.size() % 2 != 0 || !isHexText(value)) {
            return refuse(kMalformedBody, "-");
        }
        std::optional<Call> call;
        bool deciphered = false;
        callTokens_.decipher(value, now, [&](const std::string& escaped) {
            // This is set on entry, so a payload the callback received but could not read
            // (kUnreadableRequest) is told apart from one that decipher never passed on
            // (kBadCallToken).
            deciphered = true;
            std::string text;
            if (!protocol::percentDecode(escaped, text)) return false;
            // Parsing without exceptions: malformed JSON comes back discarded rather than reaching
            // the catch below.
            const Json doc = Json::parse(text, nullptr, false);
            if (doc.is_discarded() || !doc.is_object()) return false;
            const auto rand = stringMember(doc, "rand");
            const auto funname = stringMember(doc, "funname");
            const auto appId = stringMember(doc, "appid");
            const auto params = doc.find("param");
            if (!rand || !funname || !appId || params == doc.end() || !params->is_array()) {
                return false;
            }
            Call parsed;
            const auto randValue = decimal(*rand, 9);
            const auto appValue = decimal(*appId, 9);
            if (!randValue || !appValue) return false;
            parsed.rand = *randValue;
            parsed.appId = static_cast<std::int32_t>(*appValue);
            parsed.funname = *funname;
            for (const Json& param : *params) {
                // One non-string parameter rejects the whole call.
                if (!param.is_string()) return false;
                parsed.params.push_back(param.get<std::string>());
            }
            call = std::move(parsed);
            return true;
        });
        if (!call) return refuse(deciphered ? kUnreadableRequest : kBadCallToken, "-");
        return handleCall(*call, baseUrl);
    } catch (const std::exception&) {
        // Any standard exception while reading becomes an internal-error reply logged under "-".
        return refuse(kInternal, "-");
    }
}

ServiceReply CloudService::handleCall(const Call& call, const std::string& baseUrl) const {
    const std::string name = loggedName(call.funname);
    // The app id is checked before anything else, so an unknown app is refused even for init or
    // for an unknown function name.
    if (!config_.appIds.contains(call.appId)) return refuse(kUnknownApp, name);
    const std::int64_t now = clock_.unixSeconds();

    if (call.funname == "init") {
        Json settings;
        settings["userurl"] = baseUrl + kHistoryPath;
        settings["drawurl"] = baseUrl + kDrawPath;
        settings["newphase"] = baseUrl + kLatestPeriodPath;
        settings["advert1"] = baseUrl + kPanelPath;
        settings["advert2"] = baseUrl + kHistoryPath;
        settings["version"] = config_.offeredVersion;
        settings["proupurl"] = config_.updateFileName.empty()
                                   ? std::string()
                                   : baseUrl + kUpdatePrefix + config_.updateFileName;
        settings["seo"] = baseUrl + "/";
        // init is the only function that needs no session: it issues the session token that the
        // other functions expect as their first parameter.
        settings["token"] = sessions_.issue(call.appId, now);
        return succeed(protocol::encodeReplyData(settings.dump(), call.rand), name);
    }

    // Unknown names reach this point only after the app check and the init branch, so they are
    // refused before any session check.
    if (name == kUnknownName) return refuse(kUnknownFunction, name);
    if (call.params.empty() || !sessions_.verify(call.params[0], call.appId)) {
        return refuse(kBadSession, name);
    }

    // Only select_draw and select_draw_date need a second parameter; this check keeps params[1] in
    // range for both below.
    if (call.params.size() < 2 && call.funname != "newestdraw" && call.funname != "getInit") {
        return refuse(kBadParameter, name);
    }
    if (call.funname == "select_draw") {
        const auto wanted = decimal(call.params[1], 4);
        if (!wanted || *wanted < 1 || *wanted > kMaxSelectCount) return refuse(kBadParameter, name);
        const auto snapshot = board_.current();
        // The count is capped by the draws the snapshot holds: asking for 50 when there are 30
        // recent draws serves 30.
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(*wanted), snapshot->recent.size());
        return tableReply(count, snapshot->tableRows(count), name);
    }
    if (call.funname == "select_draw_date") {
        const auto day = parseDayText(call.params[1]);
        if (!day) return refuse(kBadParameter, name);
        ServiceReply deferred;
        deferred.function = name;
        // The lambda captures this, so the service must outlive any storeRead it hands out; the
        // date is captured as text, already checked by parseDayText.
        deferred.storeRead = [this, date = dateText(*day), name] {
            try {
                const DrawHistory draws = board_.servable(store_.ofDate(date));
                std::string rows;
                for (const DrawRecord& draw : draws) {
                    // Rows are joined by CRLF, with none after the last.
                    if (!rows.empty()) rows += "\r\n";
                    rows += tableRow(draw);
                }
                return tableReply(draws.size(), rows, name);
            } catch (const std::exception&) {
                return storeUnavailable(name);
            }
        };
        return deferred;
    }

    if (call.funname == "newestdraw") {
        const auto snapshot = board_.current();
        // An empty newestText means no draw is known yet; the reply sends newestData, not
        // newestText.
        if (snapshot->newestText.empty()) return refuse(kNoDraws, name);
        return succeed(protocol::encodeReplyData(snapshot->newestData, call.rand), name);
    }
    // Only getInit can reach this point, since every other implemented name has returned above; it
    // answers the configured notice as {"data": notice}.
    Json data;
    data["data"] = config_.notice;
    return succeed(protocol::encodeReplyData(data.dump(), call.rand), name);
}

}  // namespace sscplan::appserver
