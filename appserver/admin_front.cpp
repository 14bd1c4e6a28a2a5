/*
 * Runs the operator's /health and /metrics routes on an HTTP engine of its own, with small limits.
 * Both routes build a HealthInput from the keeper's readings, the store link and the wall clock,
 * and judge it with judgeHealth. /metrics adds the public engine's and the log's counters to that
 * verdict. listen, start and stop forward to the engine.
 */
#include "appserver/admin_front.h"

#include <ctime>

namespace sscplan::appserver {
namespace {

// A scraper or a load balancer, not the public: few connections, one loop.
EngineLimits adminLimits() {
    EngineLimits limits;
    limits.loops = 1;
    limits.maxConnections = 64;
    limits.blockingThreads = 1;
    return limits;
}

HttpReply document(unsigned status, const char* contentType, std::string body,
                   const char* function) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = std::move(body);
    // Every admin reply carries noCache, and its result is the status as text, e.g. "503".
    reply.noCache = true;
    reply.function = function;
    reply.result = std::to_string(status);
    return reply;
}

}  // namespace

AdminFront::AdminFront(AdminSources sources, RequestLog& log)
    : sources_(sources), engine_(router_, log, adminLimits()) {
    engine_.keepRequestsOutOfLog();
    router_.get("/health", [this](const HttpRequest&) {
        const HealthInput input = healthInput();
        const HealthVerdict verdict = judgeHealth(input);
        return document(verdict.canServe ? 200 : 503, "application/json; charset=utf-8",
                        healthJson(input, verdict), "health");
    });
    router_.get("/metrics", [this](const HttpRequest&) {
        const HealthInput input = healthInput();
        const HealthVerdict verdict = judgeHealth(input);
        // The store link is read again here, apart from the read inside healthInput, for its
        // reconnect count.
        const StoreLink link = sources_.store.link();
        InstanceReadings readings;
        readings.openConnections = sources_.front.openConnections();
        readings.refusedAtCeiling = sources_.front.refusedAtCeiling();
        readings.logLinesDropped = sources_.log.dropped();
        readings.drawer = input.drawer;
        readings.storeReachable = link.reachable;
        readings.storeReconnects = link.reconnects;
        readings.snapshotAgeSeconds = verdict.snapshotAgeSeconds;
        readings.drawOverdueSeconds = verdict.drawOverdueSeconds;
        readings.canServe = verdict.canServe;
        return document(200, "text/plain; version=0.0.4; charset=utf-8",
                        sources_.metrics.exposition(readings), "metrics");
    });
}

HealthInput AdminFront::healthInput() const {
    const KeeperReadings keeper = sources_.keeper.readings();
    HealthInput input;
    // Whole seconds since the Unix epoch, the same unit as the keeper's times beside it.
    input.now = static_cast<std::int64_t>(std::time(nullptr));
    input.confirmedUnix = keeper.confirmedUnix;
    input.nextDueUnix = keeper.nextDueUnix;
    input.drawDueUnix = keeper.drawDueUnix;
    input.drawer = keeper.drawer;
    input.storeReachable = sources_.store.link().reachable;
    return input;
}

bool AdminFront::listen(const std::string& host, int port, std::string& bound, std::string& error) {
    return engine_.listen(host, port, bound, error);
}

void AdminFront::start() { engine_.start(); }

bool AdminFront::stop() { return engine_.stop(); }

}  // namespace sscplan::appserver
