// The draw keeper's thread against a store that fails in ways the keeper does not expect.

#include "appserver/draw_keeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace sscplan::appserver {
namespace {

DrawRecord recorded(const std::string& period) {
    return DrawRecord{"20261211", period, "2026-12-11 10:00:00", "12345", 7};
}

// A store of recorded draws whose look for changes runs `onChange`: it may throw what it
// likes, as a store or a library under it might.
class ThrowingStore final : public DrawStore {
  public:
    std::function<bool()> onChange;
    std::atomic<int> looks{0};
    std::atomic<bool> newer{false};

    bool claimMode(StoreMode, std::string&) override { return true; }
    const std::string& secret() const override { return secret_; }
    std::optional<std::size_t> insert(const DrawHistory&, OnStored, std::string&) override {
        return std::nullopt;
    }
    DrawHistory latest(std::size_t) override { return {recorded(newer ? "024" : "023")}; }
    DrawHistory ofDate(const std::string&) override { return latest(1); }
    bool contains(const std::string&, const std::string&) override { return false; }
    bool changedElsewhere() override {
        ++looks;
        return onChange();
    }
    bool holdsDrawerRole(std::chrono::seconds) override { return false; }
    std::optional<std::size_t> insertAsDrawer(const DrawHistory&, std::string&) override {
        return std::nullopt;
    }
    void leaveDrawerRole() override {}

  private:
    std::string secret_ = std::string(32, 's');
};

template <typename Condition>
bool within(std::chrono::seconds limit, Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(DrawKeeper, AnyFailureOfItsThreadLeavesTheInstanceServing) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::logic_error("a stored value cannot be read"); }},
        {"an exception of no standard kind", [] { throw 42; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ThrowingStore store;
        store.onChange = [&] {
            // Fails a few times, then tells of the newer draw once it is there.
            if (store.looks <= 3) k.fail();
            return store.newer.load();
        };
        DrawBoard board(StoreMode::kRecorded);
        DrawKeeper keeper(store, board, KeeperConfig{StoreMode::kRecorded, 0});
        std::string error;
        ASSERT_TRUE(keeper.start(error)) << error;
        EXPECT_EQ(board.current()->latestPeriod, "20261211-023");
        ASSERT_TRUE(within(std::chrono::seconds(10), [&] { return store.looks >= 4; }));
        store.newer = true;
        EXPECT_TRUE(within(std::chrono::seconds(10), [&] {
            return board.current()->latestPeriod == "20261211-024";
        })) << "the keeper went on after the failures";
        keeper.stop();
    }
}

}  // namespace
}  // namespace sscplan::appserver
