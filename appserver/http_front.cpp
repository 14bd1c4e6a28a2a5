/*
 * Maps the server's paths to handlers over the cloud service, the draw board, the store and an
 * optional update file, and registers them all in the constructor, before listen and start. Each
 * handler builds an HttpReply from the board's current snapshot. Store reads are not done in the
 * handler: it sets `blocking` and `timedOut` closures that the engine runs on its worker pool.
 * Links in replies use a base address chosen from the listener the request came in on, which
 * listen records.
 */
#include "appserver/http_front.h"

#include <set>

#include "appserver/pages.h"
#include "appserver/panel_feed.h"
#include "appserver/schedule.h"

namespace sscplan::appserver {
namespace {

// The latest-draws page shows the first min(120, recent.size()) records of the snapshot.
constexpr std::size_t kHistoryDraws = 120;
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kBytes = "application/octet-stream";

// A Host header fit to be written into the addresses the server hands out.
bool plausibleHost(const std::string& host) {
    // Allows 1 to 255 characters of letters, digits and . - : [ ]. For example "[::1]:8080"
    // passes, while "a b" fails on the space.
    if (host.empty() || host.size() > 255) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) return false;
    }
    return true;
}

HttpReply jsonReply(const ServiceReply& reply) {
    HttpReply out;
    out.contentType = kJson;
    out.body = reply.body;
    out.function = reply.function;
    // The service's errcode becomes the reply's result label.
    out.result = reply.errcode;
    return out;
}

HttpReply page(std::string body, const char* function) {
    HttpReply out;
    out.contentType = kHtml;
    out.body = std::move(body);
    out.function = function;
    out.result = "200";
    return out;
}

// 503 without a body: nothing to serve yet, or the store did not answer in time.
HttpReply unavailable(const char* function) {
    // No contentType or body is set; only status, function and result.
    HttpReply out;
    out.status = 503;
    out.function = function;
    out.result = "503";
    return out;
}

HttpReply sharedBytes(const std::shared_ptr<const std::string>& bytes, const char* contentType,
                      const char* function) {
    HttpReply out;
    out.contentType = contentType;
    // The reply holds the shared bytes instead of copying them, so each request serves one buffer
    // and keeps it alive while it is sent.
    out.shared = bytes;
    out.function = function;
    out.result = "200";
    return out;
}

}  // namespace

HttpFront::HttpFront(const CloudService& service, const DrawBoard& board, DrawStore& store,
                     std::optional<OfferedFile> offered, RequestLog& log, EngineLimits limits)
    : service_(service), board_(board), store_(store), engine_(router_, log, limits) {
    route(std::move(offered));
}

HttpFront::~HttpFront() { stop(); }

bool HttpFront::listen(const std::string& host, int port, std::string& bound, std::string& error) {
    // `bound` is the engine's actual "HOST:PORT", the key later matched against request.listener.
    if (!engine_.listen(host, port, bound, error)) return false;
    // A wildcard listener hands out the address the client used; so does a loopback one,
    // where the client is a local proxy (nginx) that passes on the Host its client sent.
    // The others hand out their own.
    const bool wildcard = host == "0.0.0.0" || host == "::" || host.empty();
    // Matched as text only: any "127." prefix, "::1" or "localhost".
    const bool loopback = host.starts_with("127.") || host == "::1" || host == "localhost";
    if (wildcard || loopback) wildcards_.insert(bound);
    if (loopback) proxied_.insert(bound);
    return true;
}

void HttpFront::start() { engine_.start(); }

bool HttpFront::stop() { return engine_.stop(); }

std::string HttpFront::baseOf(const HttpRequest& request) const {
    // https only on a loopback listener whose request says https; every other request gets http.
    const bool overTls = proxied_.contains(request.listener) && request.proto == "https";
    const std::string scheme = overTls ? "https://" : "http://";
    if (wildcards_.contains(request.listener) && plausibleHost(request.host)) {
        return scheme + request.host;
    }
    return scheme + std::string(request.listener);
}

HttpReply HttpFront::cloudCall(const HttpRequest& request) const {
    // An oversized body is answered without calling the service.
    if (request.bodyTooLarge) return jsonReply(CloudService::bodyTooLarge());
    ServiceReply reply = service_.start(request.body, baseOf(request));
    HttpReply out = jsonReply(reply);
    // The reply built from the service's first answer is replaced once `blocking` runs. If the
    // pool refuses it, stop drops it, the wait runs out or the read throws, the engine uses
    // `timedOut` instead.
    if (reply.storeRead) {
        out.blocking = [read = std::move(reply.storeRead)] { return jsonReply(read()); };
        out.timedOut = [function = reply.function] {
            return jsonReply(CloudService::storeUnavailable(function));
        };
    }
    return out;
}

HttpReply HttpFront::history(const HttpRequest& request) const {
    const auto snapshot = board_.current();
    // Distinct dates in order of first appearance: dates A, A, B give [A, B].
    std::vector<std::string> days;
    std::set<std::string> seen;
    for (const DrawRecord& draw : snapshot->recent) {
        if (seen.insert(draw.date).second) days.push_back(draw.date);
    }
    const std::string historyUrl = baseOf(request) + kHistoryPath;
    const std::string date = request.param("date");
    // Only a date that parseDateText accepts reaches the store; an empty or malformed one gets the
    // latest page.
    if (parseDateText(date)) {
        HttpReply reply = page({}, "history");
        // Runs on a worker thread and captures copies of date, days and URL, so it does not touch
        // the request; `this` must still outlive the read.
        reply.blocking = [this, date, days, historyUrl] {
            return page(
                historyPage(date + " 开奖", board_.servable(store_.ofDate(date)), days, historyUrl),
                "history");
        };
        reply.timedOut = [] { return unavailable("history"); };
        return reply;
    }
    const DrawHistory latest(
        snapshot->recent.begin(),
        snapshot->recent.begin() +
            static_cast<long>(std::min(kHistoryDraws, snapshot->recent.size())));
    return page(historyPage("最新开奖", latest, days, historyUrl), "history");
}

void HttpFront::route(std::optional<OfferedFile> offered) {
    // POST on "/" goes to the cloud service, while GET on "/" gives the history.
    for (const char* path : {"/", "/appinit.php", kDrawPath}) {
        router_.post(path, [this](const HttpRequest& r) { return cloudCall(r); });
    }
    router_.get(kLatestPeriodPath, [this](const HttpRequest&) {
        auto snapshot = board_.current();
        // Before any period is known the answer is a 503.
        if (snapshot->latestPeriod.empty()) return unavailable("newphase");
        HttpReply reply;
        reply.contentType = "text/plain; charset=utf-8";
        // An aliasing pointer to the period string that owns the whole snapshot, so the snapshot
        // stays alive while the reply is sent even if the board moves on.
        reply.shared = std::shared_ptr<const std::string>(snapshot, &snapshot->latestPeriod);
        reply.function = "newphase";
        reply.result = "200";
        return reply;
    });
    router_.get(kPanelPath, [this](const HttpRequest& r) {
        const auto snapshot = board_.current();
        HttpReply reply = page(panelPage(snapshot->recent, baseOf(r) + kHistoryPath,
                                         PanelLive{snapshot->panelData, snapshot->simulated}),
                               "panel");
        reply.newestDocumentMode = true;
        return reply;
    });
    router_.get(kPanelDataPath, [this](const HttpRequest&) {
        auto snapshot = board_.current();
        // Each request reads the board's current snapshot, and the reply shares its panelData in
        // the same aliasing way.
        HttpReply reply =
            sharedBytes(std::shared_ptr<const std::string>(snapshot, &snapshot->panelData),
                        kPanelDataType, "panel-data");
        reply.noCache = true;
        return reply;
    });
    for (const char* path : {"/", kHistoryPath}) {
        router_.get(path, [this](const HttpRequest& r) { return history(r); });
    }
    if (offered) {
        // The file and its signature are moved into shared strings once; every request then shares
        // them.
        const auto bytes = std::make_shared<const std::string>(std::move(offered->bytes));
        const auto signature = std::make_shared<const std::string>(std::move(offered->signature));
        // The signature is served at the same path plus ".sig".
        const std::string path = std::string(kUpdatePrefix) + offered->name;
        router_.get(path,
                    [bytes](const HttpRequest&) { return sharedBytes(bytes, kBytes, "update"); });
        router_.get(path + ".sig", [signature](const HttpRequest&) {
            return sharedBytes(signature, kBytes, "update-signature");
        });
    }
}

}  // namespace sscplan::appserver
