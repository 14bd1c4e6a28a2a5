/*
 * Initialisation and draw queries on top of two CloudCall objects. init uses a call object of its
 * own on the given endpoint and, once the server answers, points dataCall_ at the "drawurl" it
 * named, keeps the session token that every later query sends as its first parameter, and keeps
 * the latest-period address. Until init succeeds, dataCall_ has no endpoint and the session token
 * is empty. All data queries share dataReply_, so each one overwrites the reply of the previous
 * one. Failures are formatted into lastError_, mostly by setReplyError.
 */
#include "client/cloud_client.h"

#include <optional>
#include <utility>

#include "client/draw_day.h"

namespace sscplan {

CloudClient::CloudClient(HttpTransport& transport, const Clock& clock, EventPump& events)
    : transport_(transport), clock_(clock), events_(events), dataCall_(transport, clock) {}

void CloudClient::setLastError(const std::string& text) { lastError_ = text; }

std::string CloudClient::lastError() const { return lastError_; }

bool CloudClient::init(const std::string& endpoint, std::int32_t appId) {
    // A local call object, so a failed init leaves dataCall_, its endpoint and the stored settings
    // as they were.
    CloudCall initCall(transport_, clock_);
    initCall.setEndpoint(endpoint, appId);
    bool connected = false;
    for (int attempt = 0; attempt < kInitAttempts && !connected; ++attempt) {
        // initReply_ is reused on every attempt, so after the loop it holds the last attempt's
        // reply: the error explanation on failure, the settings on success.
        connected = initCall.callFunction(initReply_, "init");
        // No pause between attempts, but the window stays responsive while retrying.
        if (!connected) events_.runPending();
    }
    if (!connected) {
        setReplyError(kInitFailed, initReply_);
        return false;
    }
    applySettings(initReply_, settings_);
    sessionToken_ = initReply_.get("token");
    latestPeriodUrl_ = settings_.newphase;
    // The same application id serves both the init endpoint and the draw endpoint.
    dataCall_.setEndpoint(settings_.drawurl, appId);
    return true;
}

std::string CloudClient::sessionToken() const { return sessionToken_; }

void CloudClient::copySettings(InitSettings& out) const { out = settings_; }

void CloudClient::applySettings(const JsonReply& reply, InitSettings& out) const {
    out.userurl = reply.get("userurl");
    out.drawurl = reply.get("drawurl");
    out.newphase = reply.get("newphase");
    out.advert1 = reply.get("advert1");
    out.advert2 = reply.get("advert2");
    out.version = reply.get("version");
    out.proupurl = reply.get("proupurl");
    out.seo = reply.get("seo");
}

bool CloudClient::newestDraw(std::vector<std::string>& out) {
    // The session token is the only parameter. A failed call returns before `out` is touched and
    // sets no lastError.
    if (!dataCall_.callFunction(dataReply_, "newestdraw", {sessionToken_})) return false;
    out = splitNewestDraw(dataReply_.get("data"));
    return !out.empty();
}

bool CloudClient::selectDraw(std::int32_t count, DrawTable& out) {
    // The count goes as its decimal text, so 30 is sent as "30".
    return queryTable("select_draw", std::to_string(count), out);
}

bool CloudClient::selectDrawDate(const std::string& dateText, DrawTable& out) {
    // The date is normalised before the server sees it. For example, "2019-03-07" is sent as
    // "2019-3-7".
    const std::optional<std::string> day = drawDayText(dateText);
    if (!day) {
        lastError_ = std::string(kDrawsFailed) + kBadDate + dateText;
        return false;
    }
    return queryTable("select_draw_date", *day, out);
}

bool CloudClient::getInit(std::string& out) {
    if (!dataCall_.callFunction(dataReply_, "getInit", {sessionToken_})) return false;
    out = dataReply_.get("data");
    return !out.empty();
}

std::string CloudClient::latestPeriod() {
    // No address (init not yet done, or an empty "newphase") gives the empty text without any
    // request.
    std::string text =
        latestPeriodUrl_.empty() ? std::string() : transport_.plainGet(latestPeriodUrl_);
    if (text.empty()) lastError_ = kLatestPeriodFailed;
    return text;
}

bool CloudClient::queryTable(const std::string& funname, const std::string& secondParam,
                             DrawTable& out) {
    std::string replyText;
    std::int32_t rand = 0;
    // call is used instead of callFunction because the rows are cut out of the raw reply text, not
    // read from parsed JSON. The random number is not needed afterwards.
    if (!dataCall_.call(replyText, funname, {sessionToken_, secondParam}, rand, dataReply_)) {
        setReplyError(kDrawsFailed, dataReply_);
        return false;
    }
    CloudCall::extractTableText(replyText);
    DrawTable table;
    // An empty table text (no marks found) counts as success and leaves `out` as it was.
    if (!buildDrawTable(replyText, table)) return true;
    // columnCount reads the first row, and all rows share one width. For example, 3 lines with 12
    // cells give 4 columns, which is below 5 and fails.
    if (columnCount(table) < kDrawFields) {
        // The reply itself succeeded: its msg and errcode would read as a success here.
        lastError_ = std::string(kDrawsFailed) + kTooFewColumns;
        return false;
    }
    // `out` is replaced only after the width check, so a narrow table leaves the caller's table
    // intact.
    out = std::move(table);
    return true;
}

void CloudClient::setReplyError(const char* prefix, const JsonReply& reply) {
    lastError_ = std::string(prefix) + reply.msg() + kErrorCodeLabel + reply.errcode();
}

}  // namespace sscplan
