/*
 * Drives the ssc-server command line in-process through runCli, or through runImportCommand and
 * runAddCommand with a fixed clock, and reads back exit status, stdout and stderr. The
 * parameterised CliTest runs each case once per store backend against a fresh store, using export
 * output as a before-and-after snapshot of what was stored. The tests show the exit codes: 0 for
 * success, 1 for data or store faults, and 2 for command-line faults. Admin-address consent is
 * tested by running real server processes, because a server that wrongly accepts its options keeps
 * running instead of exiting.
 */
#include "appserver/cli.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "appserver/cli_commands.h"
#include "appserver/draw_store.h"
#include "appserver/schedule.h"
#include "platform/clock.h"
#include "tests/appserver/server_process.h"
#include "tests/appserver/store_backends.h"

namespace sscplan::appserver {
namespace {

// The exit status and the two captured streams of one in-process command.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

using testing::Backend;

// Commands against one new store: a file in a fresh folder or a fresh database.
class CliTest : public ::testing::TestWithParam<Backend> {
  protected:
    // An empty address means the backend could not give a fresh store; the ASSERT stops the test
    // there.
    void SetUp() override {
        db_ = testing::freshStoreAddress(GetParam(), dir_);
        ASSERT_FALSE(db_.empty());
    }
    // Arguments are taken by value and get --db appended, so every command in these tests hits
    // this test's own store.
    Outcome run(std::vector<std::string> args) {
        args.push_back("--db");
        args.push_back(db());
        std::ostringstream out, err;
        const int status = runCli(args, out, err);
        return {status, out.str(), err.str()};
    }
    const std::string& db() const { return db_; }
    // Binary mode writes the newlines exactly as given, with no CRLF translation, and the path is
    // returned for import.
    std::string writeFile(const std::string& name, const std::string& text) {
        std::ofstream(dir_.file(name), std::ios::binary) << text;
        return dir_.file(name);
    }
    // Used as a snapshot of the store, compared before and after refused commands.
    std::string exported() { return run({"export"}).out; }

    testing::TempDir dir_;
    std::string db_;
};

INSTANTIATE_TEST_SUITE_P(BothStores, CliTest, testing::kBothBackends, testing::backendName);

// The comment line and the blank line are skipped. Period "22" is stored as 022, and the seed may
// be negative. Period 120 of 20190306 is drawn at midnight of the next date and is still accepted.
const char* const kGoodFile =
    "# newest first\n"
    "20190307,023,2019-03-07 01:55:00,90817,123456\n"
    "\n"
    "20190307,22,2019-03-07 01:50:00,00001,-7\n"
    "20190306,120,2019-03-07 00:00:00,55555,99\n";

// Export lists newest first. With --count 1 it gives only the newest line.
TEST_P(CliTest, ImportThenExportNewestFirst) {
    const Outcome imported = run({"import", writeFile("good.txt", kGoodFile)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "stored 3 draws from " + dir_.file("good.txt") + "\n");
    EXPECT_EQ(exported(),
              "20190307,023,2019-03-07 01:55:00,90817,123456\n"
              "20190307,022,2019-03-07 01:50:00,00001,-7\n"
              "20190306,120,2019-03-07 00:00:00,55555,99\n");
    EXPECT_EQ(run({"export", "--count", "1"}).out,
              "20190307,023,2019-03-07 01:55:00,90817,123456\n");
}

TEST_P(CliTest, ImportNamesTheFaultyLineAndStoresNothing) {
    // This stored draw makes the last case collide with the store rather than within the file.
    ASSERT_EQ(run({"add", "20190301", "001", "12345"}).status, 0);
    const std::string before = exported();
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"20190307,023,2019-03-07 01:55:00,90817,1\n20190307,024,x,1,2,3\n",
         "line 2: expected 5 comma-separated fields"},
        {"20190307,023,2019-03-07 01:55:00,90817,1\n2019037,024,2019-03-07 10:00:00,12345,1\n",
         "line 2: date '2019037' is not a date in the form YYYYMMDD"},
        {"# c\n20190307,121,2019-03-07 01:55:00,90817,1\n",
         "line 2: period '121' is not a period number 001 to 120"},
        {"20190307,000,2019-03-07 01:55:00,90817,1\n",
         "line 1: period '000' is not a period number 001 to 120"},
        {"20190307,023,2019-03-07 1:55,90817,1\n",
         "line 1: draw time '2019-03-07 1:55' is not a date-time"},
        {"20190307,023,2019-03-08 01:55:00,90817,1\n",
         "line 1: draw time 2019-03-08 01:55:00 does not fall on the draw's date 20190307"},
        {"20190307,023,2019-03-07 01:55:00,9081,1\n", "line 1: numbers '9081' are not five digits"},
        {"20190307,023,2019-03-07 01:55:00,9081x,1\n",
         "line 1: numbers '9081x' are not five digits"},
        {"20190307,023,2019-03-07 01:55:00,90817,abc\n",
         "line 1: the seed value is not a non-zero integer"},
        {"20190307,023,2019-03-07 01:55:00,90817,1\n\n20190307,23,2019-03-07 01:55:00,11111,2\n",
         "line 3: period 20190307-023 appears again (first on line 1)"},
        {"20190307,023,2019-03-07 01:55:00,90817,1\n20190301,001,2019-03-01 00:05:00,11111,2\n",
         "line 2: period 20190301-001 is already stored"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run({"import", writeFile("bad.txt", c.text)});
        EXPECT_EQ(outcome.status, 1) << c.text;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("nothing stored"), std::string::npos) << outcome.err;
        EXPECT_EQ(exported(), before) << c.text;
    }
}

// Without --time, add uses the scheduled time: period 120 of 20261211 becomes 2026-12-12 00:00:00.
// Only the prefix is checked because the seed is not given on the command line.
TEST_P(CliTest, AddRecordsOneResultAtItsScheduledTime) {
    const Outcome added = run({"add", "20261211", "120", "01234"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(added.out.starts_with("stored 20261211,120,2026-12-12 00:00:00,01234,"))
        << added.out;
    // Period "1" is padded to 001, and an explicit --time replaces the scheduled time.
    ASSERT_EQ(run({"add", "20261212", "1", "55555", "--time", "2026-12-12 00:05:31"}).status, 0);
    const std::string text = exported();
    EXPECT_TRUE(text.starts_with("20261212,001,2026-12-12 00:05:31,55555,")) << text;
}

// After one good add, every bad add must fail, including a second add of period 023 with other
// numbers.
TEST_P(CliTest, AddRefusesBadInput) {
    ASSERT_EQ(run({"add", "20261211", "023", "12345"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"add", "20261311", "023", "12345"}, "date '20261311' is not a date"},
        {{"add", "20261211", "121", "12345"}, "period '121' is not a period number"},
        {{"add", "20261211", "024", "1234"}, "numbers '1234' are not five digits"},
        {{"add", "20261211", "024", "12345", "--time", "noon"}, "draw time 'noon'"},
        {{"add", "20261211", "023", "54321"}, "period 20261211-023 is already stored"},
        {{"add", "20261211", "024"}, "add needs DATE PERIOD NUMBERS"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
    // Exactly one line remains: the first add, at period 023's scheduled time of 01:55:00.
    const std::string text = exported();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(text.starts_with("20261211,023,2026-12-11 01:55:00,12345,")) << text;
}

TEST_P(CliTest, RecordedDrawsStayOutOfASimulatedStore) {
    {
        std::string error;
        auto store = DrawStore::open(db(), StoreOptions{}, error);
        ASSERT_TRUE(store && store->claimMode(StoreMode::kSimulated, error)) << error;
    }
    const Outcome outcome = run({"add", "20261211", "023", "12345"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("this store holds draws simulated on the daily timetable"),
              std::string::npos)
        << outcome.err;
}

// add and import with this machine's clock standing at a local time of 2026-12-11.
TEST_P(CliTest, AddAndImportRefuseDrawsMoreThanOnePeriodAhead) {
    struct Case {
        const char* clock;  // HH:MM of 2026-12-11
        std::vector<std::string> draw;
        const char* error;  // nullptr: recorded
    };
    // The rule is that only the next due period may be recorded. At 10:05 that is 025, due at
    // 10:10, so 026 is refused. At 23:57 it is 120, due at midnight, so 001 of the next day is
    // refused.
    const Case cases[] = {
        {"10:05", {"20261211", "025", "12345"}, nullptr},  // due at 10:10, the next draw
        {"10:05", {"20261211", "026", "12345"}, "scheduled for 2026-12-11 10:20:00"},
        {"10:05", {"20271213", "050", "54321"}, "scheduled for 2027-12-13 14:20:00"},
        {"01:56", {"20261211", "024", "12345"}, nullptr},  // the morning pause is its period
        {"01:56", {"20261211", "025", "12345"}, "scheduled for 2026-12-11 10:10:00"},
        {"23:57", {"20261211", "120", "12345"}, nullptr},  // midnight, after 23:55
        {"23:57", {"20261212", "001", "12345"}, "scheduled for 2026-12-12 00:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clock) + " " + c.draw[0] + "-" + c.draw[1]);
        // Splits "HH:MM" into its parts: "23:57" gives hour 23 and minute 57.
        const int hour = std::stoi(std::string(c.clock).substr(0, 2));
        const int minute = std::stoi(std::string(c.clock).substr(3, 2));
        const FixedClock clock(0, *localToUnixSeconds(2026, 12, 11, hour, minute, 0));
        const Slot slot{*parseDateText(c.draw[0]), *parsePeriodText(c.draw[1])};
        // The line carries the slot's own scheduled draw time, so only the
        // more-than-one-period-ahead rule can refuse it.
        const std::string file =
            writeFile("one.txt", c.draw[0] + "," + c.draw[1] + "," +
                                     scheduledRecord(slot).drawTime + "," + c.draw[2] + ",7\n");
        // Import runs first, then add with the same draw. When import stores the draw, the add
        // then finds it already stored, which the last branch expects.
        for (const bool byImport : {true, false}) {
            const std::string before = exported();
            // Import takes the file, while add takes date, period and numbers; both get this
            // store's --db.
            std::vector<std::string> args = byImport ? std::vector<std::string>{file} : c.draw;
            args.insert(args.end(), {"--db", db()});
            std::ostringstream out, err;
            const int status = byImport ? runImportCommand(args, out, err, clock)
                                        : runAddCommand(args, out, err, clock);
            if (c.error) {
                EXPECT_EQ(status, 1) << out.str();
                EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
                EXPECT_NE(err.str().find("more than one period after"), std::string::npos);
                EXPECT_EQ(exported(), before);
            } else if (byImport) {
                EXPECT_EQ(status, 0) << err.str();
            } else {
                EXPECT_NE(err.str().find("already stored"), std::string::npos) << err.str();
            }
        }
    }
}

// Every case must exit with 2. The first admin case fails because it clashes with the public
// address taken when no --listen is given. A wildcard address on the same port overlaps a specific
// one, in either family.
TEST(CliCommands, RefusesUnknownCommandsAndOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"export", "--listen", "127.0.0.1:1"}, "unknown option --listen for export"},
        {{"export", "--count", "0"}, "--count wants a positive integer"},
        {{"serve", "--check-every", "0"}, "--check-every wants 1 to 86400 seconds"},
        {{"serve", "--admin-listen", "nowhere"}, "--admin-listen wants HOST:PORT"},
        // The admin address never answers where the public does.
        {{"serve", "--admin-listen", "127.0.0.1:19300"}, "must not be one of the public"},
        {{"serve", "--listen", "0.0.0.0:19555", "--admin-listen", "127.0.0.1:19555"},
         "must not be one of the public"},
        {{"serve", "--listen", "127.0.0.1:19555", "--admin-listen", "[::]:19555"},
         "must not be one of the public"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(runCli(c.args, out, err), 2) << c.args[0];
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    }
}

// The whole stderr is compared and stdout must be empty, so only the first fault in command-line
// order is reported. "--" is not an end-of-options marker. 2147483648 is one past the largest
// 32-bit signed integer. Leading zeros are refused even when the value is in range.
TEST(CliCommands, ReportTheFirstFaultOfTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* err;  // the whole stderr
    };
    const Case cases[] = {
        {{"serve", "--listen"}, "ssc-server serve: --listen needs a value\n"},
        {{"add", "--db"}, "ssc-server add: --db needs a value\n"},
        {{"serve", "--simulate=yes"}, "ssc-server serve: --simulate takes no value\n"},
        {{"serve", "--simulate", "--no-simulate"},
         "ssc-server serve: --simulate and --no-simulate exclude each other\n"},
        {{"import", "--", "draws.txt"}, "ssc-server import: unknown option -- for import\n"},
        {{"import", "--time=1", "draws.txt"},
         "ssc-server import: unknown option --time for import\n"},
        {{"import"}, "ssc-server import: needs exactly one FILE\n"},
        {{"add", "20261211", "023"},
         "ssc-server: add needs DATE PERIOD NUMBERS, e.g. add 20261211 023 90817\n"},
        {{"export", "x"}, "ssc-server export: unexpected argument 'x'\n"},
        {{"export", "--count", "99999999999999999999"},
         "ssc-server export: --count wants a positive integer, not '99999999999999999999'\n"},
        {{"export", "--count", "0000000000001"},
         "ssc-server export: --count wants a positive integer, not '0000000000001'\n"},
        {{"serve", "--app-id", "2147483648"},
         "ssc-server serve: --app-id wants a non-negative integer, not '2147483648'\n"},
        {{"serve", "--simulate-every", "5", "--no-simulate"},
         "ssc-server serve: --simulate-every and --no-simulate exclude each other\n"},
        {{"serve", "--offer-version", "2.0"},
         "ssc-server serve: --offer-version needs --offer-file, the update it offers\n"},
        {{"serve", "--offer-file="}, "ssc-server serve: --offer-file wants a file\n"},
        {{"serve", "x"}, "ssc-server serve: unexpected argument 'x'\n"},
        // A value fault before an unknown option is the first fault, and the other way round.
        {{"serve", "--listen", "nowhere", "--frob"},
         "ssc-server serve: --listen wants HOST:PORT, not 'nowhere'\n"},
        {{"serve", "--frob", "--listen", "nowhere"},
         "ssc-server serve: unknown option --frob for serve\n"},
        {{"export", "--count", "0", "--frob"},
         "ssc-server export: --count wants a positive integer, not '0'\n"},
        // The next word is the value, even when it starts with "--".
        {{"serve", "--offer-version", "--listen", "x"},
         "ssc-server serve: unexpected argument 'x'\n"},
        {{"serve", "--loops", "--loops"},
         "ssc-server serve: --loops wants 1 to 256, not '--loops'\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(runCli(c.args, out, err), 2) << c.err;
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), "") << c.err;
    }
}

// Run as a process: a server that wrongly takes its options keeps running.
TEST(CliCommands, AnAdminAddressOffLoopbackNeedsConsent) {
    testing::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--admin-listen", "0.0.0.0:0"}, "or add --admin-allow-remote"},
        {{"--admin-listen", "[::]:0"}, "or add --admin-allow-remote"},
        {{"--admin-listen", "192.0.2.7:0"}, "or add --admin-allow-remote"},
        {{"--admin-listen", "admin.example:0"}, "or add --admin-allow-remote"},
        {{"--admin-listen", "128.0.0.1:0"}, "or add --admin-allow-remote"},
        {{"--admin-allow-remote"}, "--admin-allow-remote needs --admin-listen"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"serve", "--db", dir.file("draws.sqlite"), "--listen",
                                         "127.0.0.1:0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testing::RunResult refused = testing::runServer(args, std::chrono::seconds(10));
        EXPECT_EQ(refused.exitCode, 2) << c.args[0] << " " << refused.err;
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
    }
}

// With consent the option passes parsing, so the failure comes from the bind and exits with 1, not
// 2.
TEST(CliCommands, AnAdminAddressOnLoopbackOrWithConsentIsTaken) {
    testing::TempDir dir;
    // Taken, then refused by the bind: no address of this machine is 192.0.2.1.
    const testing::RunResult remote =
        testing::runServer({"serve", "--db", dir.file("draws.sqlite"), "--listen", "127.0.0.1:0",
                            "--admin-listen", "192.0.2.1:0", "--admin-allow-remote"});
    EXPECT_EQ(remote.exitCode, 1) << remote.err;
    EXPECT_NE(remote.err.find("ssc-server: --admin-listen: "), std::string::npos) << remote.err;
    for (const char* host : {"127.0.0.2:0", "localhost:0"}) {
        std::string failure;
        const auto server = testing::ServerProcess::start(
            {"--db", dir.file("draws.sqlite"), "--listen", "127.0.0.1:0", "--admin-listen", host},
            1, failure);
        EXPECT_TRUE(server) << host << ": " << failure;
    }
}

// Every one of the four commands must appear in the help after two spaces and before a space, and
// every option must appear as a whole word.
TEST(CliCommands, HelpNamesEveryOptionOfEveryCommand) {
    std::ostringstream out, err;
    ASSERT_EQ(runCli({"--help"}, out, err), 0);
    const std::string help = out.str();
    const auto commands = everyCommandOptions();
    ASSERT_EQ(commands.size(), 4u);
    for (const CommandOptions& command : commands) {
        EXPECT_NE(help.find("  " + std::string(command.command) + " "), std::string::npos)
            << command.command;
        for (const OptionRule& rule : command.options) {
            // The name whole: "--simulate" is not named by "--simulate-every".
            bool named = false;
            const std::string name(rule.name);
            // Tries each occurrence until one counts as whole. "--simulate" inside
            // "--simulate-every" is followed by '-' and is skipped.
            for (std::size_t at = help.find(name); at != std::string::npos && !named;
                 at = help.find(name, at + 1)) {
                // The end of the text counts as a space, so a name at the very end counts as
                // whole.
                const char next = at + name.size() < help.size() ? help[at + name.size()] : ' ';
                named = !std::isalnum(static_cast<unsigned char>(next)) && next != '-';
            }
            EXPECT_TRUE(named) << command.command << " " << name << " is not in --help";
        }
    }
}

// Export against a missing file exits with 1 and must not create the file as a side effect.
TEST(CliCommands, ExportCreatesNoStoreFile) {
    testing::TempDir dir;
    std::ostringstream out, err;
    EXPECT_EQ(runCli({"export", "--db", dir.file("draws.sqlite")}, out, err), 1);
    EXPECT_NE(err.str().find("no draw store at"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.file("draws.sqlite")));
}

// Range faults exit with 2. export refuses --idle-timeout-ms as an option unknown to that command.
TEST_P(CliTest, RefusesLimitsOutOfTheirRange) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"serve", "--max-connections", "0"}, "--max-connections wants 1 to 1000000, not '0'"},
        {{"serve", "--header-timeout-ms", "5s"}, "--header-timeout-ms wants 10 to"},
        {{"serve", "--max-header-bytes", "100"}, "--max-header-bytes wants 256 to"},
        {{"serve", "--loops", "0"}, "--loops wants 1 to 256"},
        {{"serve", "--log-requests=yes"}, "--log-requests takes no value"},
        {{"export", "--idle-timeout-ms", "1000"}, "unknown option --idle-timeout-ms for export"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

// Port 0 is accepted, IPv6 brackets are stripped and localhost becomes 127.0.0.1. Refused inputs
// are: no port, an empty host, port 65536, a non-numeric port, unbracketed IPv6 and empty
// brackets.
TEST(ListenAddress, ReadsHostAndPort) {
    EXPECT_EQ(parseListenAddress("127.0.0.1:0")->port, 0);
    EXPECT_EQ(parseListenAddress("127.0.0.1:19300")->host, "127.0.0.1");
    EXPECT_EQ(parseListenAddress("[::1]:8080")->host, "::1");
    EXPECT_EQ(parseListenAddress("localhost:8080")->host, "127.0.0.1");
    for (const char* bad :
         {"127.0.0.1", ":80", "127.0.0.1:65536", "127.0.0.1:x", "::1:80", "[]:80"}) {
        EXPECT_FALSE(parseListenAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace sscplan::appserver
