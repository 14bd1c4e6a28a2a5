/*
 * Plays the application's server for tests over real HTTP. A RawHttpServer hands each raw request
 * to answer, which routes POSTs by body prefix and serves one GET path with the latest period
 * text. A token POST issues a fresh token. A call POST must decipher under one of the kept tokens;
 * it is then recorded as a SeenCall and answered by function name from the configurable init data,
 * draw rows and texts. All state is read and written under one mutex, and each stage can be given
 * a Fault that spoils the response it sends.
 */
#include "tests/fakes/fake_app_server.h"

#include <cstdio>

#include "tests/support/http_request.h"
#include "tests/support/raw_http_server.h"
#include "wire/protocol.h"

namespace sscplan::testing {
namespace {

using Json = nlohmann::ordered_json;

// Bodies starting with this ask for a token; it is checked before kCallPrefix because it also
// begins with that prefix.
constexpr std::string_view kTokenPrefix = "DATA=GETRAND?";
constexpr std::string_view kCallPrefix = "DATA=";
// At most this many unused tokens are kept; issuing one more drops the oldest, which then
// deciphers nothing.
constexpr std::size_t kKeptTokens = 256;
constexpr int kDefaultRows = 60;
constexpr const char* kJson = "Content-Type: application/json\r\n";

// Compact dump that keeps non-ASCII text as UTF-8 and replaces invalid UTF-8 instead of throwing.
std::string text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The envelope every call is answered in; data is a string, so JSON nested inside it arrives
// escaped.
std::string reply(const std::string& errcode, const std::string& msg, const std::string& data) {
    return text(Json{{"errcode", errcode}, {"msg", msg}, {"data", data}});
}

// Three digits with leading zeros: 7 gives "007".
std::string periodText(int period) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%03d", period);
    return buffer;
}

// Periods are ten minutes apart from midnight: period 60 is 600 minutes, so 10:00:00; the hour
// wraps after 24.
std::string drawTimeOf(int period) {
    const int minutes = period * 10;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "2026-12-11 %02d:%02d:00", minutes / 60 % 24,
                  minutes % 60);
    return buffer;
}

// Fixed digits per period, digit k being (7 × period + 3k) mod 10: period 1 gives 70369.
std::string numbersOf(int period) {
    std::string digits;
    for (int k = 0; k < 5; ++k) digits += static_cast<char>('0' + (period * 7 + k * 3) % 10);
    return digits;
}

// Rows newest first, period 60 down to 1, with fields joined by |+|. The seed is 10000 + 37 ×
// period, so period 60 has 12220.
std::vector<std::string> defaultRows() {
    std::vector<std::string> rows;
    for (int period = kDefaultRows; period >= 1; --period) {
        rows.push_back("20261211|+|" + periodText(period) + "|+|" + drawTimeOf(period) + "|+|" +
                       numbersOf(period) + "|+|" + std::to_string(10000 + period * 37));
    }
    return rows;
}

// Joins at most count pieces; a count above the list size takes all of them, and zero gives an
// empty string.
std::string join(const std::vector<std::string>& pieces, std::size_t count,
                 const std::string& separator) {
    std::string joined;
    for (std::size_t i = 0; i < count && i < pieces.size(); ++i) {
        if (i > 0) joined += separator;
        joined += pieces[i];
    }
    return joined;
}

// Reads a leading integer; text with no number, or a value out of range, reads as 0.
std::int64_t integerOf(const std::string& digits) {
    try {
        return std::stoll(digits);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// The port is read once the server exists, because url builds every address from it; the init
// data's addresses therefore point back at this server.
FakeAppServer::FakeAppServer()
    : server_(
          std::make_unique<RawHttpServer>([this](const std::string& raw) { return answer(raw); })) {
    port_ = server_->port();
    std::lock_guard lock(mutex_);
    initData_ = Json{
        {"userurl", url("/user")},
        {"drawurl", url(kDrawPath)},
        {"newphase", url(kLatestPeriodPath)},
        {"advert1", url("/advert.html")},
        {"advert2", ""},
        {"version", "1.41"},
        {"proupurl", url("/update.bin")},
        {"seo", "重庆时时彩"},
        {"token", kSessionToken},
    };
    drawRows_ = defaultRows();
    latestPeriodText_ = "20261211" + periodText(kDefaultRows);
}

FakeAppServer::~FakeAppServer() = default;

std::string FakeAppServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// The stage picks which reply the fault bends: token issue, deciphered calls, or the latest-period
// GET.
void FakeAppServer::setFault(Stage stage, Fault fault) {
    std::lock_guard lock(mutex_);
    switch (stage) {
        case Stage::Token:
            tokenFault_ = fault;
            break;
        case Stage::Call:
            callFault_ = fault;
            break;
        case Stage::LatestPeriod:
            latestPeriodFault_ = fault;
            break;
    }
}

void FakeAppServer::setRefusal(const std::string& errcode, const std::string& msg) {
    std::lock_guard lock(mutex_);
    refusalCode_ = errcode;
    refusalMsg_ = msg;
}

nlohmann::ordered_json FakeAppServer::initData() const {
    std::lock_guard lock(mutex_);
    return initData_;
}

void FakeAppServer::setInitData(nlohmann::ordered_json data) {
    std::lock_guard lock(mutex_);
    initData_ = std::move(data);
}

std::vector<std::string> FakeAppServer::drawRows() const {
    std::lock_guard lock(mutex_);
    return drawRows_;
}

void FakeAppServer::setDrawRows(std::vector<std::string> rows) {
    std::lock_guard lock(mutex_);
    drawRows_ = std::move(rows);
}

void FakeAppServer::setTableText(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    tableText_ = std::move(text);
}

std::string FakeAppServer::newestDrawText() const {
    std::lock_guard lock(mutex_);
    return newestDrawTextLocked();
}

// Caller must hold mutex_. Unless a text was set, it takes the newest row with |+| turned into | |
// and appends the next date, period 061 and its time. With no rows, only that next part is sent.
std::string FakeAppServer::newestDrawTextLocked() const {
    if (newestDrawText_) return *newestDrawText_;
    const std::string next =
        "20261211| |" + periodText(kDefaultRows + 1) + "| |" + drawTimeOf(kDefaultRows + 1);
    if (drawRows_.empty()) return next;
    std::string latest = drawRows_.front();
    // Each pass searches from the start again; this ends because the replacement text no longer
    // contains |+|.
    for (std::size_t at = latest.find("|+|"); at != std::string::npos; at = latest.find("|+|")) {
        latest.replace(at, 3, "| |");
    }
    return latest + "| |" + next;
}

void FakeAppServer::setNewestDrawText(std::string text) {
    std::lock_guard lock(mutex_);
    newestDrawText_ = std::move(text);
}

void FakeAppServer::setGetInitText(std::string text) {
    std::lock_guard lock(mutex_);
    getInitText_ = std::move(text);
}

void FakeAppServer::setLatestPeriodText(std::string text) {
    std::lock_guard lock(mutex_);
    latestPeriodText_ = std::move(text);
}

int FakeAppServer::tokenRequests() const {
    std::lock_guard lock(mutex_);
    return tokenRequests_;
}

int FakeAppServer::latestPeriodRequests() const {
    std::lock_guard lock(mutex_);
    return latestPeriodRequests_;
}

std::vector<FakeAppServer::SeenCall> FakeAppServer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Unparseable requests get 400; any other method, and any GET except the latest-period path, get
// 404.
std::optional<std::string> FakeAppServer::answer(const std::string& raw) {
    const std::optional<HttpRequest> request = parseHttpRequest(raw);
    if (!request) return RawHttpServer::response("400 Bad Request", "");
    if (request->method == "POST") return answerPost(*request);
    if (request->method == "GET" && request->path == kLatestPeriodPath) {
        return answerLatestPeriod();
    }
    return RawHttpServer::response("404 Not Found", "");
}

// The lock is held for the whole answer, so counters, tokens and recorded calls change together. A
// body with neither prefix gets a JSON refusal under status 200.
std::optional<std::string> FakeAppServer::answerPost(const HttpRequest& request) {
    const std::string& body = request.body;
    std::lock_guard lock(mutex_);
    if (body.starts_with(kTokenPrefix)) {
        ++tokenRequests_;
        return response(answerToken(), tokenFault_);
    }
    if (body.starts_with(kCallPrefix)) {
        const std::string payload = body.substr(kCallPrefix.size());
        // callFault_ goes to both: answerCall uses it to spoil the enciphered data, and response
        // uses it to spoil the HTTP reply.
        return response(answerCall(request.path, payload, callFault_), callFault_);
    }
    return RawHttpServer::response("200 OK", reply("400", "请求无效", ""), kJson);
}

std::optional<std::string> FakeAppServer::answerLatestPeriod() {
    std::lock_guard lock(mutex_);
    ++latestPeriodRequests_;
    return response(latestPeriodText_, latestPeriodFault_);
}

// The counter rises on each request, so every issued token is different.
std::string FakeAppServer::answerToken() {
    const std::string token = "tk" + std::to_string(++tokenCounter_ * 7919 + 104729);
    issuedTokens_.push_back(token);
    if (issuedTokens_.size() > kKeptTokens) issuedTokens_.erase(issuedTokens_.begin());
    return reply("0", "", protocol::encodeToken(token));
}

std::string FakeAppServer::answerCall(const std::string& path, const std::string& payload,
                                      Fault fault) {
    // The call token is the one issued token under which the payload deciphers into a
    // JSON request; it is used up by that.
    for (auto token = issuedTokens_.begin(); token != issuedTokens_.end(); ++token) {
        std::string escaped;
        std::string decoded;
        // A token that fails to decipher or percent-decode the payload, or that yields something
        // other than a JSON object, is skipped and kept for later calls.
        if (!protocol::decodePayload(payload, *token, escaped) ||
            !protocol::percentDecode(escaped, decoded)) {
            continue;
        }
        const Json request = Json::parse(decoded, nullptr, false);
        if (!request.is_object()) continue;
        // The function returns straight after, so the erased iterator is never advanced.
        issuedTokens_.erase(token);

        SeenCall call;
        call.path = path;
        call.funname = request.value("funname", "");
        call.appid = request.value("appid", "");
        call.rand = request.value("rand", "");
        if (request.contains("param") && request["param"].is_array()) {
            for (const Json& param : request["param"]) {
                // Parameters that are not strings are recorded as their compact JSON text.
                call.params.push_back(param.is_string() ? param.get<std::string>() : text(param));
            }
        }
        calls_.push_back(call);
        // The request's rand keys the enciphered reply; a missing or non-numeric rand gives 0.
        return answerFunction(call, integerOf(call.rand), fault);
    }
    // Reached when no kept token deciphers the payload.
    return reply(kBadTokenCode, kBadTokenMsg, "");
}

// init is answered without a session check. The other four known names require the first parameter
// to equal the init data's token whenever that token is not empty. Unknown names get 404 inside
// the envelope.
std::string FakeAppServer::answerFunction(const SeenCall& call, std::int64_t rand, Fault fault) {
    const std::string& name = call.funname;
    if (name == "init") return encipheredReply(text(initData_), rand, fault);

    const std::string session = initData_.value("token", "");
    const bool knownQuery = name == "select_draw" || name == "select_draw_date" ||
                            name == "newestdraw" || name == "getInit";
    if (!knownQuery) return reply("404", "未知函数", "");
    if (!session.empty() && (call.params.empty() || call.params.front() != session)) {
        return reply(kBadSessionCode, kBadSessionMsg, "");
    }

    if (name == "select_draw" || name == "select_draw_date") {
        std::size_t count = drawRows_.size();
        // select_draw takes its row count from the second parameter, and zero, negative or missing
        // gives no rows; select_draw_date sends every row.
        if (name == "select_draw") {
            const std::int64_t wanted = call.params.size() > 1 ? integerOf(call.params[1]) : 0;
            count = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
        }
        // A set table text is sent exactly as given, whatever the requested count.
        const std::string table = tableText_ ? *tableText_ : join(drawRows_, count, "\r\n");
        // The rows travel as the last member of a serialised object inside the last member
        // of the reply, so their line breaks arrive escaped twice.
        return reply("0", "成功", reply("0", "", table));
    }
    if (name == "newestdraw") {
        return encipheredReply(text(Json{{"data", newestDrawTextLocked()}}), rand, fault);
    }
    // getInit answers with the configured text, enciphered like newestdraw.
    return encipheredReply(text(Json{{"data", getInitText_}}), rand, fault);
}

// WrongDataKey enciphers with rand + 1, NonHexData sends text that is not hexadecimal, and
// NonUtf8Data enciphers bytes that are not UTF-8. Any other fault leaves the data intact for
// response to handle.
std::string FakeAppServer::encipheredReply(const std::string& plain, std::int64_t rand,
                                           Fault fault) const {
    switch (fault) {
        case Fault::WrongDataKey:
            return reply("0", "", protocol::encodeReplyData(plain, rand + 1));
        case Fault::NonHexData:
            return reply("0", "", "zz-not-hex-" + plain.substr(0, 8));
        case Fault::NonUtf8Data:
            return reply("0", "", protocol::encodeReplyData("\xff\xfe{\"data\":\"\xc3\"}", rand));
        default:
            return reply("0", "", protocol::encodeReplyData(plain, rand));
    }
}

// NoAnswer gives RawHttpServer no reply text. ClosedMidAnswer sends headers that promise 100 bytes
// more than the body, then no body. TruncatedJson halves the body, and Refuse swaps in the
// configured refusal.
std::optional<std::string> FakeAppServer::response(const std::string& body, Fault fault) const {
    switch (fault) {
        case Fault::NoAnswer:
            return std::nullopt;
        case Fault::ClosedMidAnswer:
            return "HTTP/1.1 200 OK\r\n" + std::string(kJson) +
                   "Content-Length: " + std::to_string(body.size() + 100) +
                   "\r\nConnection: close\r\n\r\n";
        case Fault::EmptyBody:
            return RawHttpServer::response("200 OK", "", kJson);
        case Fault::NotJson:
            return RawHttpServer::response("502 Bad Gateway",
                                           "<html><body>502 Bad Gateway</body></html>",
                                           "Content-Type: text/html\r\n");
        case Fault::TruncatedJson:
            return RawHttpServer::response("200 OK", body.substr(0, body.size() / 2), kJson);
        case Fault::HugeBody:
            return RawHttpServer::response("200 OK", std::string(kHugeBodyBytes, 'x'),
                                           "Content-Type: text/plain\r\n");
        case Fault::Refuse:
            return RawHttpServer::response("200 OK", reply(refusalCode_, refusalMsg_, ""), kJson);
        default:
            return RawHttpServer::response("200 OK", body,
                                           "Content-Type: application/json; charset=utf-8\r\n");
    }
}

}  // namespace sscplan::testing
