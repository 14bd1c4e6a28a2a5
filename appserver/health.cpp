/*
 * Judges whether an instance can serve from how old its confirmed draws are against the announced
 * schedule, and renders that judgement with its inputs as a one-line JSON document. judgeHealth's
 * verdict is meant to be passed to healthJson.
 */
#include "appserver/health.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sscplan::appserver {

HealthVerdict judgeHealth(const HealthInput& input) {
    HealthVerdict verdict;
    if (input.drawDueUnix > 0) {
        verdict.drawOverdueSeconds = std::max<std::int64_t>(0, input.now - input.drawDueUnix);
    }
    // With nothing confirmed, every field keeps its default, so canServe stays false with zero
    // ages.
    if (input.confirmedUnix <= 0) return verdict;  // no draws read yet
    verdict.snapshotAgeSeconds = std::max<std::int64_t>(0, input.now - input.confirmedUnix);
    // Example: confirmed at 1000, next due at 1200, so currentUntil is 1200 + grace; at now = 1230
    // + grace, behindSeconds is 30 and canServe is false.
    const std::int64_t currentUntil =
        std::max(input.confirmedUnix, input.nextDueUnix) + kHealthGrace;
    verdict.behindSeconds = std::max<std::int64_t>(0, input.now - currentUntil);
    verdict.canServe = verdict.behindSeconds == 0;
    return verdict;
}

std::string healthJson(const HealthInput& input, const HealthVerdict& verdict) {
    nlohmann::json doc = {
        {"status", verdict.canServe ? "serving" : "behind"},
        {"drawer", input.drawer},
        {"store_reachable", input.storeReachable},
        {"snapshot_age_seconds", verdict.snapshotAgeSeconds},
        {"behind_schedule_seconds", verdict.behindSeconds},
        {"draw_overdue_seconds", verdict.drawOverdueSeconds},
        {"grace_seconds", kHealthGrace},
    };
    // Negative once the announced draw is past due; the key is omitted when none is announced.
    if (input.nextDueUnix > 0) doc["next_draw_due_in_seconds"] = input.nextDueUnix - input.now;
    return doc.dump() + "\n";
}

}  // namespace sscplan::appserver
