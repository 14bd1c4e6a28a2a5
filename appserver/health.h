#pragma once

#include <cstdint>
#include <string>

#include "appserver/draw_store.h"

// Whether an instance can serve, judged from how current its draws are against the
// announced schedule. The served draws are current while the store has confirmed them
// recently, or while the announced next draw is not yet due (until then nothing newer can
// exist). So the instance is behind when both the next draw and the last confirmation
// lie more than kHealthGrace in the past: the draw may have been made elsewhere and this
// instance cannot know. A store that is reachable but has no newer draw (a late recorded
// result) is not this instance's fault: every instance serves the same.

namespace sscplan::appserver {

inline constexpr std::int64_t kHealthGrace = kDrawerGrace.count();  // seconds

struct HealthInput {
    std::int64_t now = 0;            // unix seconds
    std::int64_t confirmedUnix = 0;  // when the store last confirmed the draws; 0 never
    std::int64_t nextDueUnix = 0;    // the announced next draw; 0 none announced
    std::int64_t drawDueUnix = 0;    // when the store's next draw is due; 0 none expected
    bool drawer = false;
    bool storeReachable = false;
};

struct HealthVerdict {
    bool canServe = false;
    std::int64_t snapshotAgeSeconds = 0;  // since the last confirmation
    std::int64_t behindSeconds = 0;       // past the allowed age; 0 while serving
    // How long the store's next draw has been due and not stored, whichever instance is
    // the drawer: a dead or stalled drawer shows on every instance. It does not make the
    // instance unfit to serve, as every instance serves the same draws.
    std::int64_t drawOverdueSeconds = 0;
};

HealthVerdict judgeHealth(const HealthInput& input);

// The health document: {"status":"serving"|"behind","drawer":...,...}.
std::string healthJson(const HealthInput& input, const HealthVerdict& verdict);

}  // namespace sscplan::appserver
