/*
 * Runs the main window's start-up in two phases, which onCreated calls in order: connect, then
 * loadData. connect initialises the cloud client, runs the update check and attaches the plan box
 * to the board. loadData configures the plan engine, points the web panel at the advert address,
 * fetches and displays recent draws, and applies the formula period choice. A phase returns false
 * as soon as a step fails; the failing steps shown here first inform the user.
 */
#include "desktop/startup_sequence.h"

#include "client/cloud_client.h"
#include "client/web_address.h"
#include "draws/draw_clock.h"
#include "draws/draw_display.h"
#include "draws/fetch_recent_draws.h"
#include "plans/plan_board.h"
#include "plans/plan_engine.h"
#include "plans/plan_spec.h"
#include "update/update_check.h"

namespace sscplan {
namespace {

constexpr std::int32_t kRecentDraws = 50;

}  // namespace

bool StartupSequence::connect(StartupHost& window, PlanBox& box) {
    ConnectSteps steps(s_);
    return steps.run(window, box);
}

bool StartupSequence::loadData(StartupHost& window) {
    DataSteps steps(s_);
    return steps.run(window);
}

bool ConnectSteps::run(StartupHost&, PlanBox& box) {
    if (!connectServer()) return false;
    // A false result from the update check ends start-up before the plan box is attached.
    if (!checkUpdate(s_.settings.version, s_.settings.proupurl)) return false;
    s_.board.attach(box, s_.edition.planSpec);
    return true;
}

bool ConnectSteps::connectServer() {
    // The fallback endpoint is tried only when init on the primary fails. When both fail, the
    // loading window is closed before the client's last error is shown.
    if (!s_.client.init(s_.endpoints.primary, s_.edition.appId) &&
        !s_.client.init(s_.endpoints.fallback, s_.edition.appId)) {
        s_.loading.close();
        s_.messages.inform(s_.client.lastError());
        return false;
    }
    s_.client.copySettings(s_.settings);
    return true;
}

bool ConnectSteps::checkUpdate(const std::string& serverVersion, const std::string& updateAddress) {
    return s_.update.checkUpdate(serverVersion, updateAddress);
}

bool DataSteps::run(StartupHost& window) {
    // The session token came with the successful init: the server hands it out there.
    loadPlanSpecs(s_.engine, s_.edition.planSpec);
    s_.engine.setMaxLines(0);
    s_.engine.setTargetHitPercent(80);
    s_.engine.setResetOnMisses(0);
    return loadDraws(window);
}

bool DataSteps::loadDraws(StartupHost& window) {
    DrawPair pair;
    // Queued events are handled both before and after the web address is handed to the window.
    s_.events.runPending();
    if (isWebPageAddress(s_.settings.advert1)) window.setWebAddress(s_.settings.advert1);
    s_.events.runPending();
    s_.clock.refresh(pair);
    fetchRecentDraws(s_.client, s_.messages, kRecentDraws, s_.history);
    // An empty history, for example when every fetch failed, ends start-up.
    if (s_.history.empty()) {
        s_.messages.inform("获取网络开奖数据失败！");
        return false;
    }
    displayLatestDraw(s_.view, pair);
    // Each row is inserted at the top, so walking the history backwards leaves its first entry on
    // top: for [A, B, C], C goes in first and A ends up as the top row.
    for (auto it = s_.history.rbegin(); it != s_.history.rend(); ++it) {
        displayHistoryDraw(s_.view, *it);
    }
    // This runs last, after the draws are shown, so the plans are built from the loaded history.
    window.applyFormulaPeriods();
    return true;
}

}  // namespace sscplan
