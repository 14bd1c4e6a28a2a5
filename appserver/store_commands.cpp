// ssc-server import, add and export: the draws of the store, without a running server.

#include <iostream>
#include <memory>

#include "appserver/cli_commands.h"
#include "appserver/draw_store.h"
#include "appserver/draw_validation.h"
#include "appserver/schedule.h"
#include "appserver/store_address.h"
#include "appserver/system_random.h"
#include "draws/draws_file.h"
#include "platform/files.h"

namespace sscplan::appserver {
namespace {

// 64u << 20 is 67,108,864 bytes, the "64 MiB" named in the message when a file is larger;
// readBoundedFile reports kTooLarge-like faults rather than reading past it.
constexpr std::size_t kMaxImportBytes = 64u << 20;
// Export's count when no --count is given, and the largest count --count accepts, so leaving it
// out and giving the maximum ask for the same rows.
constexpr long long kEveryDraw = 100000000;

constexpr OptionRule kImportRules[] = {kDbOption};
constexpr OptionRule kAddRules[] = {kDbOption, {"--time"}};
constexpr OptionRule kExportRules[] = {kDbOption, {"--count"}};

// An empty path means storeAddress found no place for the store. On any failure the reason has
// already gone to `err` and nullptr comes back, so callers only return 1.
std::unique_ptr<DrawStore> openStore(const std::string& path, const StoreOptions& options,
                                     std::ostream& err) {
    if (path.empty()) {
        err << "ssc-server: no store: give --db FILE (neither XDG_DATA_HOME nor HOME is set)\n";
        return nullptr;
    }
    std::string error;
    auto store = DrawStore::open(path, options, error);
    if (!store) err << "ssc-server: " << error << "\n";
    return store;
}

// All or nothing: the file is read, parsed and checked against `now` before the store is opened,
// so a bad file never creates a store file. Only when every line passes and no period is already
// stored does one insert call write the draws.
int importFile(const std::string& db, const std::string& file, LocalSeconds now, std::ostream& out,
               std::ostream& err) {
    const WholeFile read = readBoundedFile(file, kMaxImportBytes);
    if (read.fault == FileFault::kCannotOpen) {
        err << "ssc-server: cannot open " << file << "\n";
        return 1;
    }
    if (read.fault != FileFault::kNone) {
        err << "ssc-server: " << file
            << (read.fault == FileFault::kCannotRead ? " cannot be read" : " is larger than 64 MiB")
            << "; nothing stored\n";
        return 1;
    }
    const CheckedDraws checked = checkDrawsText(read.bytes);
    if (!checked.ok) {
        err << "ssc-server: " << file << ": " << checked.error << "; nothing stored\n";
        return 1;
    }
    // checked.lines[i] is the file line of draws[i], so the message can point at the line of the
    // first draw that lies ahead of now.
    for (std::size_t i = 0; i < checked.draws.size(); ++i) {
        const std::string ahead = checkNotAhead(checked.draws[i], now);
        if (!ahead.empty()) {
            err << "ssc-server: " << file << ": line " << checked.lines[i] << ": " << ahead
                << "; nothing stored\n";
            return 1;
        }
    }
    // Import may create the store, since it is how a new store is filled.
    auto store = openStore(db, StoreOptions{.create = true}, err);
    if (!store) return 1;
    std::string error;
    // The store must be in, or be put into, the recorded mode before anything is written; failing
    // that, nothing is written at all.
    if (!store->claimMode(StoreMode::kRecorded, error)) {
        err << "ssc-server: " << displayAddress(db) << ": " << error << "; nothing stored\n";
        return 1;
    }
    // contains() reports a store failure by throwing StoreError instead of returning false, so the
    // whole duplicate scan is guarded. It runs before insert so that the error can name the file
    // line of the repeated period.
    try {
        for (std::size_t i = 0; i < checked.draws.size(); ++i) {
            const DrawRecord& draw = checked.draws[i];
            if (store->contains(draw.date, draw.periodNo)) {
                err << "ssc-server: " << file << ": line " << checked.lines[i] << ": period "
                    << displayPeriod(draw) << " is already stored; nothing stored\n";
                return 1;
            }
        }
    } catch (const StoreError& e) {
        err << "ssc-server: " << displayAddress(db) << ": " << e.what() << "; nothing stored\n";
        return 1;
    }
    // insert is still told to refuse a stored period, which covers a period written between the
    // scan above and this call.
    if (!store->insert(checked.draws, OnStored::kRefuse, error)) {
        err << "ssc-server: " << file << ": " << error << "; nothing stored\n";
        return 1;
    }
    out << "stored " << checked.draws.size() << " draws from " << file << "\n";
    return 0;
}

// Draws are compared with local wall-clock seconds, not UNIX seconds.
LocalSeconds localNow(const Clock& clock) { return toLocal(clock.unixSeconds()); }

}  // namespace

std::vector<OptionRule> importOptions() {
    return {std::begin(kImportRules), std::end(kImportRules)};
}
std::vector<OptionRule> addOptions() { return {std::begin(kAddRules), std::end(kAddRules)}; }
std::vector<OptionRule> exportOptions() {
    return {std::begin(kExportRules), std::end(kExportRules)};
}

// The Clock overloads let the caller pick the time that "not ahead" is checked against; these use
// the system clock.
int runImportCommand(CommandArgs args, std::ostream& out, std::ostream& err) {
    return runImportCommand(args, out, err, SystemClock());
}

int runAddCommand(CommandArgs args, std::ostream& out, std::ostream& err) {
    return runAddCommand(args, out, err, SystemClock());
}

int runImportCommand(CommandArgs args, std::ostream& out, std::ostream& err, const Clock& clock) {
    const OptionReading line = readOptions(args, kImportRules, kServerOptionSyntax);
    if (line.fault != OptionFault::kNone) {
        return usageError(err, "import", optionFaultText(line, "import"));
    }
    if (line.positional.size() != 1) return usageError(err, "import", "needs exactly one FILE");
    return importFile(storeAddress(line), line.positional[0], localNow(clock), out, err);
}

int runAddCommand(CommandArgs args, std::ostream& out, std::ostream& err, const Clock& clock) {
    const OptionReading line = readOptions(args, kAddRules, kServerOptionSyntax);
    if (line.fault != OptionFault::kNone) {
        return usageError(err, "add", optionFaultText(line, "add"));
    }
    const std::vector<std::string>& words = line.positional;
    if (words.size() != 3) {
        err << "ssc-server: add needs DATE PERIOD NUMBERS, e.g. add 20261211 023 90817\n";
        return 2;
    }
    // The fifth field comes from randomSeedValue(); the other four come from the command line, and
    // the time is empty when --time was not given.
    DrawRecord draw{words[0], words[1], line.valueOf("--time").value_or(""), words[2],
                    randomSeedValue()};
    // Without --time the scheduled draw time of that date and period is used. If either part fails
    // to parse, drawTime stays empty and checkDraw below reports the fault.
    if (draw.drawTime.empty()) {
        const auto date = parseDateText(draw.date);
        const auto period = parsePeriodText(draw.periodNo);
        if (date && period) draw.drawTime = scheduledRecord(Slot{*date, *period}).drawTime;
    }
    std::string fault = checkDraw(draw);
    // The not-ahead check runs only on a draw that checkDraw found well formed.
    if (fault.empty()) fault = checkNotAhead(draw, localNow(clock));
    if (!fault.empty()) {
        err << "ssc-server: " << fault << "; nothing stored\n";
        return 1;
    }
    const std::string db = storeAddress(line);
    auto store = openStore(db, StoreOptions{.create = true}, err);
    if (!store) return 1;
    std::string error;
    // The || stops at the first failure, so insert runs only after claimMode succeeds, and `error`
    // holds the reason of whichever call failed.
    if (!store->claimMode(StoreMode::kRecorded, error) ||
        !store->insert({draw}, OnStored::kRefuse, error)) {
        err << "ssc-server: " << error << "; nothing stored\n";
        return 1;
    }
    out << "stored " << drawsFileLine(draw) << "\n";
    return 0;
}

int runExportCommand(CommandArgs args, std::ostream& out, std::ostream& err) {
    const OptionReading line = readOptions(args, kExportRules, kServerOptionSyntax);
    // A bad count before a fault of the line is the first fault, so it is reported.
    long long count = kEveryDraw;
    for (const GivenOption& option : line.options) {
        if (option.name != "--count") continue;
        // Accepts 1 to kEveryDraw. A later --count overwrites an earlier one, but each is checked,
        // so any bad one fails the command.
        const auto n = wholeNumber(option.value, 1, kEveryDraw);
        if (!n) {
            return usageError(err, "export",
                              "--count wants a positive integer, not '" + option.value + "'");
        }
        count = *n;
    }
    if (line.fault != OptionFault::kNone) {
        return usageError(err, "export", optionFaultText(line, "export"));
    }
    if (!line.positional.empty()) {
        return usageError(err, "export", "unexpected argument '" + line.positional[0] + "'");
    }
    const std::string db = storeAddress(line);
    // create is false, so exporting from a missing file fails instead of making an empty store.
    auto store = openStore(db, StoreOptions{.create = false}, err);
    if (!store) return 1;
    try {
        // latest() may throw StoreError; a failure part way leaves the lines already written on
        // `out`.
        for (const DrawRecord& draw : store->latest(static_cast<std::size_t>(count))) {
            out << drawsFileLine(draw) << "\n";
        }
    } catch (const StoreError& e) {
        err << "ssc-server: " << displayAddress(db) << ": " << e.what() << "\n";
        return 1;
    }
    // Flushing and then testing the stream turns a failed write, such as a closed pipe, into exit
    // status 1.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace sscplan::appserver
