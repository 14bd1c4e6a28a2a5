// ssc-server serve: its options, checked before the server starts.

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "appserver/cli.h"
#include "appserver/cli_commands.h"

namespace sscplan::appserver {
namespace {

constexpr std::string_view kName = "serve";

// The options serve accepts besides the engine limits; serveOptions appends a rule for each
// kLimitOptions name.
constexpr OptionRule kServeRules[] = {
    kDbOption,
    {"--listen"},
    {"--admin-listen"},
    {"--admin-allow-remote", OptionTakes::kNothing},
    {"--simulate", OptionTakes::kNothing},
    {"--no-simulate", OptionTakes::kNothing},
    {"--simulate-every"},
    {"--offer-version"},
    {"--offer-file"},
    {"--app-id"},
    {"--check-every"},
    {"--log-requests", OptionTakes::kNothing},
};

// The serve options that set a limit of the HTTP engine: name, range, and where it goes.
struct LimitOption {
    const char* name;
    long long min;
    long long max;
    void (*set)(EngineLimits&, long long);
};

using Ms = std::chrono::milliseconds;
// Each limit's range is checked by applyLimit before set runs, so the casts inside the setters
// never see a value outside min ... max.
constexpr LimitOption kLimitOptions[] = {
    {"--loops", 1, 256, [](EngineLimits& l, long long v) { l.loops = static_cast<unsigned>(v); }},
    {"--max-connections", 1, 1000000,
     [](EngineLimits& l, long long v) { l.maxConnections = static_cast<std::size_t>(v); }},
    {"--header-timeout-ms", 10, 3600000,
     [](EngineLimits& l, long long v) { l.headerTimeout = Ms(v); }},
    {"--body-timeout-ms", 10, 3600000, [](EngineLimits& l, long long v) { l.bodyTimeout = Ms(v); }},
    {"--idle-timeout-ms", 10, 86400000,
     [](EngineLimits& l, long long v) { l.idleTimeout = Ms(v); }},
    {"--max-header-bytes", 256, 1 << 20,
     [](EngineLimits& l, long long v) { l.maxHeaderBytes = static_cast<std::size_t>(v); }},
    {"--max-header-fields", 1, 10000,
     [](EngineLimits& l, long long v) { l.maxHeaderFields = static_cast<std::size_t>(v); }},
    {"--store-wait-ms", 10, 600000, [](EngineLimits& l, long long v) { l.blockingWait = Ms(v); }},
};

// What the options say besides ServeOptions, for the checks across options.
struct ServeReading {
    // Filled option by option by applyOption, then moved out whole by readServeOptions.
    ServeOptions options;
    // Set by the first --simulate or --no-simulate, so a later opposite flag can be told from the
    // default.
    bool simulateGiven = false;
    bool versionGiven = false;
    bool adminRemoteAllowed = false;
};

// Sets the limit from its option's value; the fault's message, else empty.
std::string applyLimit(const LimitOption& limit, const std::string& text, EngineLimits& limits) {
    // wholeNumber yields nullopt for text outside min ... max. For example, "--loops 300" returns
    // "--loops wants 1 to 256, not '300'".
    const auto value = wholeNumber(text, limit.min, limit.max);
    if (!value) {
        return std::string(limit.name) + " wants " + std::to_string(limit.min) + " to " +
               std::to_string(limit.max) + ", not '" + text + "'";
    }
    limit.set(limits, *value);
    return {};
}

// Takes one option into `reading`; the fault's message, else empty.
std::string applyOption(const GivenOption& option, ServeReading& reading) {
    ServeOptions& options = reading.options;
    const std::string& name = option.name;
    const std::string& text = option.value;
    // --listen may repeat and each address is appended. A repeated --admin-listen keeps only the
    // last one.
    if (name == "--listen" || name == "--admin-listen") {
        const auto address = parseListenAddress(text);
        if (!address) return name + " wants HOST:PORT, not '" + text + "'";
        if (name == "--listen") {
            options.listen.push_back(*address);
        } else {
            options.adminListen = address;
        }
    } else if (name == "--simulate" || name == "--no-simulate") {
        // Repeating the same flag is accepted. "--simulate --no-simulate" fails here: after the
        // first, simulate is true, and the second wants false.
        if (reading.simulateGiven && options.simulate != (name == "--simulate")) {
            return "--simulate and --no-simulate exclude each other";
        }
        reading.simulateGiven = true;
        options.simulate = name == "--simulate";
    } else if (name == "--simulate-every" || name == "--check-every") {
        // Both take whole seconds; --check-every goes to the store's checkSeconds,
        // --simulate-every to the keeper's everySeconds.
        const auto seconds = wholeNumber(text, 1, 86400);
        if (!seconds) return name + " wants 1 to 86400 seconds, not '" + text + "'";
        if (name == "--check-every") {
            options.checkSeconds = static_cast<int>(*seconds);
        } else {
            options.everySeconds = static_cast<int>(*seconds);
        }
    } else if (name == "--offer-version") {
        if (text.empty()) return "--offer-version wants a version";
        options.offerVersion = text;
        reading.versionGiven = true;
    } else if (name == "--offer-file") {
        if (text.empty()) return "--offer-file wants a file";
        options.offerFile = text;
    } else if (name == "--app-id") {
        // Ids go into a set, so a repeated --app-id counts once.
        const auto id = wholeNumber(text, 0, 2147483647);
        if (!id) return "--app-id wants a non-negative integer, not '" + text + "'";
        options.appIds.insert(static_cast<std::int32_t>(*id));
    } else if (name == "--log-requests") {
        options.logRequests = true;
    } else if (name == "--admin-allow-remote") {
        reading.adminRemoteAllowed = true;
    } else {
        // Any other name is looked up among the limit options. A name found in neither place is
        // passed over here without a fault.
        for (const LimitOption& limit : kLimitOptions) {
            if (name == limit.name) return applyLimit(limit, text, options.limits);
        }
    }
    return {};
}

bool isWildcard(const std::string& host) {
    return host.empty() || host == "0.0.0.0" || host == "::";
}

// Whether only this machine reaches `host`: 127.0.0.0/8 or ::1 (localhost is read as
// 127.0.0.1).
bool isLoopback(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    }
    return false;
}

// Whether the admin address would be bound where the public is answered: the same port on
// the same host, or on a host that a wildcard address covers.
bool sharesAPublicAddress(const ListenAddress& admin, const std::vector<ListenAddress>& listen) {
    for (const ListenAddress& address : listen) {
        // Port 0 and differing ports never count as shared.
        if (address.port != admin.port || admin.port == 0) continue;
        if (address.host == admin.host || isWildcard(address.host) || isWildcard(admin.host)) {
            return true;
        }
    }
    return false;
}

// The serve options with their defaults filled in; the first fault's message, else empty.
std::string readServeOptions(CommandArgs args, ServeOptions& options) {
    const OptionReading line = readOptions(args, serveOptions(), kServerOptionSyntax);
    ServeReading reading;
    // The options before a fault of the line come first, so the first fault is reported.
    for (const GivenOption& option : line.options) {
        // --db is not applied here; storeAddress reads it from the line below.
        if (option.name == kDbOption.name) continue;
        if (std::string fault = applyOption(option, reading); !fault.empty()) return fault;
    }
    // A line fault or a stray positional argument is reported only after the options before it
    // have been applied.
    if (line.fault != OptionFault::kNone) return optionFaultText(line, kName);
    if (!line.positional.empty()) return "unexpected argument '" + line.positional[0] + "'";
    options = std::move(reading.options);
    options.db = storeAddress(line);
    // These checks across options need the whole line, so they run after every option is applied.
    if (options.everySeconds > 0 && !options.simulate) {
        return "--simulate-every and --no-simulate exclude each other";
    }
    if (reading.adminRemoteAllowed && !options.adminListen) {
        return "--admin-allow-remote needs --admin-listen, the address it opens";
    }
    if (reading.versionGiven && options.offerFile.empty()) {
        return "--offer-version needs --offer-file, the update it offers";
    }
    if (options.listen.empty()) options.listen = {{"127.0.0.1", 19300}, {"127.0.0.1", 19200}};
    if (options.adminListen && sharesAPublicAddress(*options.adminListen, options.listen)) {
        return "--admin-listen must not be one of the public addresses";
    }
    // /health and /metrics answer anyone who reaches them, so another machine reaches
    // them only when the operator says so.
    if (options.adminListen && !isLoopback(options.adminListen->host) &&
        !reading.adminRemoteAllowed) {
        return "--admin-listen " + options.adminListen->host +
               " answers /health and /metrics without a password to other machines; give a "
               "loopback address (127.0.0.1, ::1, localhost) or add --admin-allow-remote";
    }
    // Only when no --app-id was given is this single id used.
    if (options.appIds.empty()) options.appIds.insert(1017);
    return {};
}

}  // namespace

std::vector<OptionRule> serveOptions() {
    std::vector<OptionRule> rules(std::begin(kServeRules), std::end(kServeRules));
    for (const LimitOption& limit : kLimitOptions) rules.push_back({limit.name});
    return rules;
}

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    // The last colon is used so that "[::1]:8080" splits into "[::1]" and "8080". A text starting
    // with ':' has no host and is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    // The brackets are removed, so "[::1]" becomes "::1". "[]" is refused, and so is "[::1" with
    // no closing bracket.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 host needs its brackets
    }
    // Ports 0 ... 65535 are accepted; an empty or non-numeric port refuses the address.
    const auto port = wholeNumber(text.substr(colon + 1), 0, 65535);
    if (!port) return std::nullopt;
    if (host == "localhost") host = "127.0.0.1";  // the name no lookup is needed for
    return ListenAddress{host, static_cast<int>(*port)};
}

int runServeCommand(CommandArgs args, std::ostream& out, std::ostream& err) {
    ServeOptions options;
    if (const std::string fault = readServeOptions(args, options); !fault.empty()) {
        // A bad option line goes to usageError, and serve is never entered.
        return usageError(err, kName, fault);
    }
    return serve(options, out, err);
}

}  // namespace sscplan::appserver
