/*
 * Builds one cloud service over a scratch draw store for the server fuzz targets to share. The
 * constructor opens the store, fills it with three draws, publishes its latest draws and a
 * scheduled record on the board, and then builds both token issuers from the store's secret before
 * the service that is handed all of them. The order matters, because each later step uses what the
 * earlier ones built. Every part of the service reads the one FixedClock, so each token it issues
 * or checks sees the same time.
 */
#pragma once

// The cloud service over a scratch store of three draws, as the server's targets fuzz it:
// one for the whole run, its clock fixed; requests never write.
#include <memory>
#include <string>

#include "appserver/cloud_service.h"
#include "appserver/schedule.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"

namespace sscplan::fuzz {

// Shared with the fuzz targets, which issue their call and session tokens at this same time, so
// the tokens fall within the service's clock.
inline constexpr std::int64_t kServiceNow = 1781157600;

struct ScratchService {
    ScratchService() {
        using namespace appserver;
        std::string error;
        store = DrawStore::open(scratchFolder() + "/draws.sqlite", StoreOptions{}, error);
        require(store != nullptr, "the scratch store opens");
        // The last draw's final field is the largest 32-bit value, so the service's readers meet
        // that edge as well.
        const DrawHistory draws = {
            {"20190307", "023", "2019-03-07 01:55:00", "90817", 123456},
            {"20190307", "022", "2019-03-07 01:50:00", "00001", 7},
            {"20190306", "120", "2019-03-07 00:00:00", "55555", 2147483647},
        };
        // Any failure to store the draws stops the run, since every request needs them.
        require(store->insert(draws, OnStored::kRefuse, error).has_value(),
                "the scratch store takes its draws");
        // The board receives the store's latest snapshot of draws and the scheduled record for
        // slot 24 of the first draws' date.
        board.publish(store->latest(DrawBoard::kSnapshotDraws),
                      scheduledRecord(Slot{*parseDateText("20190307"), 24}));
        // Both issuers take the store's secret, so tokens issued through these members are the
        // ones the service accepts.
        callTokens = std::make_unique<CallTokens>(store->secret());
        sessions = std::make_unique<SessionTokens>(store->secret());
        ServiceConfig config;
        config.updateFileName = "sscplan-1.50.bin";
        config.notice = "公告";
        service =
            std::make_unique<CloudService>(config, board, *store, *callTokens, *sessions, clock);
    }

    FixedClock clock{0, kServiceNow};
    std::unique_ptr<appserver::DrawStore> store;
    appserver::DrawBoard board;
    std::unique_ptr<appserver::CallTokens> callTokens;
    std::unique_ptr<appserver::SessionTokens> sessions;
    // Declared last, so it is destroyed before the store, board, token issuers and clock it was
    // built from.
    std::unique_ptr<appserver::CloudService> service;
};

}  // namespace sscplan::fuzz
