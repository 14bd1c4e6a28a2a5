/*
 * Runs the server from checked options. It blocks the stop signals, opens the draw store and
 * claims its mode, and reads an optional update file with its signature. It then builds the draw
 * keeper, the cloud service, the HTTP front and an optional admin front, all sharing the one store
 * and board. Every address is bound before either front starts, so a bad address ends the process
 * with exit code 1 and nothing served. The calling thread then waits in sigwait; on SIGINT or
 * SIGTERM it stops the admin front, the public front, the keeper and last the log, in that order.
 */
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "appserver/admin_front.h"
#include "appserver/cli.h"
#include "appserver/cloud_service.h"
#include "appserver/draw_keeper.h"
#include "appserver/http_front.h"
#include "appserver/request_log.h"
#include "appserver/store_address.h"
#include "appserver/tokens.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace sscplan::appserver {
namespace {

// 256 << 20 bytes is 256 MiB, the figure the too-large message names.
constexpr std::size_t kMaxOfferedBytes = 256u << 20;

// The bytes of an offered file, or nullopt with `error` set. Only a regular file will do:
// its length is served as it was read.
std::optional<std::string> readOfferedFile(const std::string& path, std::string& error) {
    // The read stops at kMaxOfferedBytes, and any fault returns nullopt with a message chosen by
    // the fault's kind.
    WholeFile file = readBoundedFile(path, kMaxOfferedBytes, FileKinds::kRegularOnly);
    switch (file.fault) {
        case FileFault::kNone:
            return std::move(file.bytes);
        case FileFault::kTooLarge:
            error = path + " is larger than 256 MiB";
            break;
        case FileFault::kCannotOpen:
        case FileFault::kCannotRead:
            error = "cannot read " + path + ": " + file.error.message();
            break;
    }
    return std::nullopt;
}

// Without --simulate the draws are recorded ones. With it, a positive everySeconds picks the timed
// simulation: 30 gives kSimulatedEvery, and 0, the unset value, gives kSimulated.
StoreMode modeOf(const ServeOptions& options) {
    if (!options.simulate) return StoreMode::kRecorded;
    return options.everySeconds > 0 ? StoreMode::kSimulatedEvery : StoreMode::kSimulated;
}

// The notice sent to clients: one text for recorded draws and another shared by both simulated
// modes.
std::string noticeFor(StoreMode mode) {
    if (mode == StoreMode::kRecorded) return "欢迎使用！开奖数据由管理员按官方结果录入。";
    return "欢迎使用！本服务器的开奖数据为模拟数据，仅供演示和测试。";
}

}  // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    // Every thread started from here on inherits the blocked signals, so only sigwait
    // below sees SIGTERM and SIGINT.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a peer that has gone fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    // Every line of the running server, the keeper's and the store's too, goes through
    // the queue of its log: a stalled stderr then costs lines, never a thread.
    RequestLog log(RequestLogOptions{.perRequest = options.logRequests});
    const LogLinesTo logLines(log);

    std::string error;
    if (options.db.empty()) {
        err << "ssc-server: no store: give --db FILE (neither XDG_DATA_HOME nor HOME is set)\n";
        return 1;
    }
    const std::string shownDb = displayAddress(options.db);
    auto store = DrawStore::open(
        options.db, StoreOptions{.create = true, .checkSeconds = options.checkSeconds}, error);
    const StoreMode mode = modeOf(options);
    // The mode is claimed before anything draws, so a store first used in another mode stops
    // start-up here. The store prefix is left out when even opening failed.
    if (!store || !store->claimMode(mode, error)) {
        err << "ssc-server: " << (store ? shownDb + ": " : "") << error << "\n";
        return 1;
    }

    std::optional<OfferedFile> offered;
    ServiceConfig config;
    config.appIds = options.appIds;
    config.offeredVersion = options.offerVersion;
    config.notice = noticeFor(mode);
    if (!options.offerFile.empty()) {
        std::optional<std::string> bytes = readOfferedFile(options.offerFile, error);
        std::optional<std::string> signature;
        // The signature FILE.sig is read only when FILE was read, so error still holds the first
        // fault. A missing signature ends start-up just like a missing file.
        if (bytes) signature = readOfferedFile(options.offerFile + ".sig", error);
        if (!signature) {
            err << "ssc-server: cannot offer the update: " << error << "\n";
            return 1;
        }
        const std::string name = std::filesystem::path(options.offerFile).filename().string();
        config.updateFileName = name;
        offered = OfferedFile{name, std::move(*bytes), std::move(*signature)};
    }

    SystemClock clock;
    // Both token kinds are built from the secret kept in the store.
    CallTokens callTokens(store->secret());
    const SessionTokens sessions(store->secret());
    DrawBoard board(mode);
    DrawKeeper keeper(*store, board, KeeperConfig{mode, options.everySeconds});
    // A keeper that cannot start ends start-up before any address is bound.
    if (!keeper.start(error)) {
        err << "ssc-server: " << shownDb << ": " << error << "\n";
        return 1;
    }
    const CloudService service(config, board, *store, callTokens, sessions, clock);
    EngineLimits limits = options.limits;
    // When the open-files limit allows fewer descriptors than the asked connection count, the
    // engine is given the smaller number and the log says why.
    const std::size_t allowed = raiseOpenFilesFor(limits.maxConnections);
    if (allowed < limits.maxConnections) {
        log.line("the open-files limit allows " + std::to_string(allowed) + " connections, not " +
                 std::to_string(limits.maxConnections));
        limits.maxConnections = allowed;
    }
    HttpFront front(service, board, *store, std::move(offered), log, limits);
    ServerMetrics metrics;
    // The metrics object takes the engine's counts, and the admin front reports them.
    front.engine().countInto(metrics);
    std::optional<AdminFront> admin;
    std::string adminBound;
    if (options.adminListen) {
        admin.emplace(AdminSources{front.engine(), log, *store, keeper, metrics}, log);
        if (!admin->listen(options.adminListen->host, options.adminListen->port, adminBound,
                           error)) {
            err << "ssc-server: --admin-listen: " << error << "\n";
            return 1;
        }
    }
    // bound[i] receives the address text that listen reports for options.listen[i]; these are the
    // texts printed below.
    std::vector<std::string> bound(options.listen.size());
    for (std::size_t i = 0; i < options.listen.size(); ++i) {
        if (!front.listen(options.listen[i].host, options.listen[i].port, bound[i], error)) {
            err << "ssc-server: " << error << "\n";
            return 1;
        }
    }
    // The fronts start only after every address is bound, so a failed bind never leaves a
    // half-started server.
    front.start();
    if (admin) admin->start();
    for (const std::string& address : bound) out << "listening on http://" << address << "\n";
    if (!adminBound.empty()) out << "admin on http://" << adminBound << "/health, /metrics\n";
    out.flush();
    log.line("serving " + storeModeName(mode) + " draws from " + shownDb);

    int received = 0;
    sigwait(&stopSignals, &received);
    log.line(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    // The fronts stop before the keeper, so requests end before draws stop being written. A false
    // from either front means a store read is still running.
    const bool adminEnded = !admin || admin->stop();
    const bool frontEnded = front.stop();
    keeper.stop();
    if (!adminEnded || !frontEnded) {
        // A store read still runs on a thread of its own and uses the store, the board and
        // the service: they are not torn down under it, the process ends here.
        log.line("a store read outlasted the stop; ending without waiting for it");
        log.stop();
        // _Exit runs no destructors and flushes no streams, which is why the log is stopped just
        // before it.
        std::_Exit(0);
    }
    log.stop();
    return 0;
}

}  // namespace sscplan::appserver
