#pragma once

#include <map>
#include <string>

// A strict reader of the Prometheus text exposition format 0.0.4, for the tests of the
// metrics document: every line must be a HELP, a TYPE or a sample as the format writes
// them, a family's TYPE comes before its samples and only once, a family's samples stand
// together, no series repeats, and a histogram's buckets rise to a +Inf bucket that
// equals its _count.

namespace sscplan::appserver::testing {

struct PrometheusDocument {
    std::string error;                        // empty when the document is well formed
    std::map<std::string, std::string> type;  // family -> counter, gauge, histogram, ...
    // Series as written without spaces, `name{label="value",...}` -> value.
    std::map<std::string, double> samples;

    double value(const std::string& series) const {
        const auto it = samples.find(series);
        return it == samples.end() ? -1 : it->second;
    }
};

PrometheusDocument readPrometheusText(const std::string& text);

}  // namespace sscplan::appserver::testing
