/*
 * Counts answered requests per function and result pair and per latency bucket, and renders them
 * with an instance's readings as one Prometheus text document. request() finds or claims a slot in
 * a fixed, open-addressed table and adds to atomics. exposition() reads the same atomics without a
 * lock, so a scrape can run while requests are counted. Keys are heap strings that live until the
 * destructor.
 */
#include "appserver/metrics.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace sscplan::appserver {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string labelValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string seconds(std::int64_t microseconds) {
    char text[32];
    // %.6g gives at most six significant digits and no trailing zeros, so 1000000 becomes "1" and
    // 2500 becomes "0.0025".
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(microseconds) / 1e6);
    return text;
}

// Writes the HELP and TYPE lines that head one metric family; the caller appends its samples right
// after.
void family(std::string& out, const char* name, const char* type, const char* help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void sample(std::string& out, const char* name, std::uint64_t value) {
    out.append(name).append(" ").append(std::to_string(value)).append("\n");
}

}  // namespace

ServerMetrics::~ServerMetrics() {
    // A key, once stored in a slot, is never replaced, so deleting each slot's pointer once frees
    // every key; empty slots hold null.
    for (Pair& pair : pairs_) delete pair.key.load(kRelaxed);
}

std::atomic<std::uint64_t>& ServerMetrics::counterOf(std::string_view function,
                                                     std::string_view result) {
    // Found without building the key: a request allocates only when its pair is new.
    const auto matches = [&](const std::string& key) {
        // The size check together with the prefix, separator and suffix tests means an exact
        // match: for ("get", "ok") only the 6-byte "get\0ok" passes.
        return key.size() == function.size() + 1 + result.size() && key.starts_with(function) &&
               key[function.size()] == '\0' && key.ends_with(result);
    };
    // Linear probing starts at a slot mixed from both hashes and visits each slot at most once.
    const std::size_t start =
        (std::hash<std::string_view>{}(function)*31 + std::hash<std::string_view>{}(result)) %
        kPairs;
    for (std::size_t probe = 0; probe < kPairs; ++probe) {
        Pair& pair = pairs_[(start + probe) % kPairs];
        const std::string* key = pair.key.load(std::memory_order_acquire);
        if (!key) {
            // The first request of its pair enters it; a loser of the race reads the winner.
            auto* made = new std::string(function);
            made->push_back('\0');
            made->append(result);
            // On failure the exchange loads the winning pointer into key, so the match test below
            // checks the pair another thread has just entered.
            if (pair.key.compare_exchange_strong(key, made, std::memory_order_acq_rel)) {
                return pair.count;
            }
            delete made;
        }
        if (matches(*key)) return pair.count;
    }
    // Reached only when every slot holds some other pair; all such requests share this counter.
    return otherPairs_;
}

void ServerMetrics::request(std::string_view function, std::string_view result,
                            std::int64_t latencyUs) {
    counterOf(function, result).fetch_add(1, kRelaxed);
    // lower_bound picks the first bound not below the latency, so each bucket includes its upper
    // edge. 250us lands in index 0, 600us in index 2, and anything over 5000000us in the last
    // slot. Negative latencies count as zero.
    const auto bound = std::lower_bound(kLatencyBoundsUs.begin(), kLatencyBoundsUs.end(),
                                        std::max<std::int64_t>(latencyUs, 0));
    latency_[static_cast<std::size_t>(bound - kLatencyBoundsUs.begin())].fetch_add(1, kRelaxed);
    latencySumUs_.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(latencyUs, 0)),
                            kRelaxed);
}

std::string ServerMetrics::exposition(const InstanceReadings& readings) const {
    std::string out;
    family(out, "ssc_requests_total", "counter", "Requests answered, by function and errcode.");
    for (const Pair& pair : pairs_) {
        const std::string* key = pair.key.load(std::memory_order_acquire);
        if (!key) continue;
        // Every stored key contains the separator, so split divides it into the function and
        // errcode labels.
        const std::size_t split = key->find('\0');
        out.append("ssc_requests_total{function=\"")
            .append(labelValue(std::string_view(*key).substr(0, split)))
            .append("\",errcode=\"")
            .append(labelValue(std::string_view(*key).substr(split + 1)))
            .append("\"} ")
            .append(std::to_string(pair.count.load(kRelaxed)))
            .append("\n");
    }
    const std::uint64_t other = otherPairs_.load(kRelaxed);
    // The overflow series is written only after some request has fallen into it.
    if (other > 0) {
        out.append("ssc_requests_total{function=\"other\",errcode=\"other\"} ")
            .append(std::to_string(other))
            .append("\n");
    }

    family(out, "ssc_request_duration_seconds", "histogram",
           "Time from a request's header to its reply.");
    // The buckets are read once and summed here, so that +Inf and _count agree.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < latency_.size(); ++i) {
        cumulative += latency_[i].load(kRelaxed);
        // The slot past the last bound is printed as +Inf; the other bounds are printed in
        // seconds, so 250 becomes "0.00025".
        const std::string le =
            i < kLatencyBoundsUs.size() ? seconds(kLatencyBoundsUs[i]) : std::string("+Inf");
        out.append("ssc_request_duration_seconds_bucket{le=\"")
            .append(le)
            .append("\"} ")
            .append(std::to_string(cumulative))
            .append("\n");
    }
    // The sum goes through seconds() as well, so it uses the same scale as the bucket bounds.
    out.append("ssc_request_duration_seconds_sum ")
        .append(seconds(static_cast<std::int64_t>(latencySumUs_.load(kRelaxed))))
        .append("\n");
    sample(out, "ssc_request_duration_seconds_count", cumulative);

    family(out, "ssc_open_connections", "gauge", "Client connections open now.");
    sample(out, "ssc_open_connections", readings.openConnections);
    family(out, "ssc_connections_refused_total", "counter",
           "Connections refused because the connection ceiling was reached.");
    sample(out, "ssc_connections_refused_total", readings.refusedAtCeiling);
    family(out, "ssc_log_lines_dropped_total", "counter",
           "Log lines dropped because the log queue was full.");
    sample(out, "ssc_log_lines_dropped_total", readings.logLinesDropped);
    family(out, "ssc_drawer", "gauge", "1 while this instance holds the drawer role.");
    sample(out, "ssc_drawer", readings.drawer ? 1 : 0);
    family(out, "ssc_store_reachable", "gauge", "1 while the draw store is reachable.");
    sample(out, "ssc_store_reachable", readings.storeReachable ? 1 : 0);
    family(out, "ssc_store_reconnects_total", "counter",
           "Connections to the draw store made again after one was lost.");
    sample(out, "ssc_store_reconnects_total", readings.storeReconnects);
    family(out, "ssc_snapshot_age_seconds", "gauge",
           "Seconds since the served draws were last found current in the store.");
    // These two readings are signed, so they are written with to_string rather than with sample,
    // which takes an unsigned value.
    out.append("ssc_snapshot_age_seconds ")
        .append(std::to_string(readings.snapshotAgeSeconds))
        .append("\n");
    family(out, "ssc_draw_overdue_seconds", "gauge",
           "Seconds the store's next draw has been due and not stored, by any instance.");
    out.append("ssc_draw_overdue_seconds ")
        .append(std::to_string(readings.drawOverdueSeconds))
        .append("\n");
    family(out, "ssc_can_serve", "gauge", "1 while the health check answers 200.");
    sample(out, "ssc_can_serve", readings.canServe ? 1 : 0);
    return out;
}

}  // namespace sscplan::appserver
