/*
 * Maps StoreMode to its stored name and to a readable description, and chooses the back end for an
 * address. storeModeFromName inverts storeModeName by trying each mode in turn, so the two cannot
 * disagree. modeMismatch builds an error from a held name and the wanted mode.
 */
#include "appserver/draw_store.h"

#include "appserver/pg_draw_store.h"
#include "appserver/sqlite_draw_store.h"
#include "appserver/store_address.h"

namespace sscplan::appserver {
namespace {

std::string describe(StoreMode mode) {
    switch (mode) {
        case StoreMode::kSimulated:
            return "draws simulated on the daily timetable";
        case StoreMode::kSimulatedEvery:
            return "draws simulated with --simulate-every";
        case StoreMode::kRecorded:
            return "recorded draws (import/add, serve --no-simulate)";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

}  // namespace

std::string storeModeName(StoreMode mode) {
    switch (mode) {
        case StoreMode::kSimulated:
            return "simulated";
        case StoreMode::kSimulatedEvery:
            return "simulated-every";
        case StoreMode::kRecorded:
            return "recorded";
    }
    return "";
}

std::optional<StoreMode> storeModeFromName(const std::string& name) {
    for (StoreMode mode :
         {StoreMode::kSimulated, StoreMode::kSimulatedEvery, StoreMode::kRecorded}) {
        // Names must match exactly; an unknown or differently cased name gives nullopt.
        if (storeModeName(mode) == name) return mode;
    }
    return std::nullopt;
}

std::string modeMismatch(const std::string& held, StoreMode wanted) {
    const auto mode = storeModeFromName(held);
    // A held name that matches no mode is quoted as it is stored.
    return "this store holds " +
           (mode ? describe(*mode) : "draws of an unknown kind '" + held + "'") + ", not " +
           describe(wanted);
}

std::unique_ptr<DrawStore> DrawStore::open(const std::string& address, const StoreOptions& options,
                                           std::string& error) {
    // Any address not recognized as PostgreSQL is taken as an SQLite path, and only options.create
    // is passed on to SQLite.
    if (isPostgresAddress(address)) return PgDrawStore::open(address, options, error);
    return SqliteDrawStore::open(address, options.create, error);
}

}  // namespace sscplan::appserver
