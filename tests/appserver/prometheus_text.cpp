/*
 * Reads text in the Prometheus exposition format strictly and reports the first rule it breaks as
 * an error prefixed by its line number. readPrometheusText goes line by line. It records HELP and
 * TYPE comments and hands every other non-empty line to parseSample. familyOf files each sample
 * under a family, and the reader tracks the current family and the finished ones so that a
 * family's samples must stay contiguous. Counters must not be negative and no series may repeat.
 * Once every line is read, checkHistograms checks the buckets of each histogram against its _count
 * and _sum.
 */
#include "tests/appserver/prometheus_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

namespace sscplan::appserver::testing {
namespace {

bool nameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}
bool nameChar(char c) { return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

bool metricName(const std::string& name) {
    if (name.empty() || !nameStart(name[0])) return false;
    for (char c : name) {
        if (!nameChar(c)) return false;
    }
    return true;
}

bool labelName(const std::string& name) {
    return metricName(name) && name.find(':') == std::string::npos;
}

// A value as Go's ParseFloat reads it, which is what the format asks for.
bool number(const std::string& text, double& value) {
    // The comma operator stores the value and then yields true, so one line both sets the value
    // and returns.
    if (text == "+Inf") return value = INFINITY, true;
    if (text == "-Inf") return value = -INFINITY, true;
    if (text == "NaN") return value = NAN, true;
    // Only digits, signs, dots and exponents pass, so strtod's own spellings such as "inf", "nan"
    // or "0x10" are refused before it sees them. "1e3" passes and reads as 1000.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The value is accepted only when strtod used up every character. "1.2.3" stops at the second
    // dot and is refused.
    return end == text.c_str() + text.size();
}

struct Sample {
    std::string name;
    std::vector<std::pair<std::string, std::string>> labels;
    double value = 0;
};

// `line` is NAME[{LABELS}] VALUE [TIMESTAMP]; false with `error` when it is not.
bool parseSample(const std::string& line, Sample& sample, std::string& error) {
    std::size_t at = 0;
    while (at < line.size() && nameChar(line[at])) ++at;
    sample.name = line.substr(0, at);
    if (!metricName(sample.name)) return error = "bad metric name", false;
    if (at < line.size() && line[at] == '{') {
        ++at;
        // A trace of x{a="1",b="2"} 3 reads a, then b, each time skipping the comma that follows.
        // The loop ends on '}'.
        while (at < line.size() && line[at] != '}') {
            const std::size_t eq = line.find('=', at);
            if (eq == std::string::npos) return error = "label without '='", false;
            const std::string name = line.substr(at, eq - at);
            if (!labelName(name)) return error = "bad label name '" + name + "'", false;
            if (eq + 1 >= line.size() || line[eq + 1] != '"')
                return error = "unquoted label", false;
            std::string value;
            std::size_t i = eq + 2;
            for (; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] != '\\') {
                    value += line[i];
                    continue;
                }
                // A backslash must be followed by n, a backslash or a quote. Any other escape, or
                // a backslash at the very end, is an error.
                if (++i >= line.size()) return error = "escape at the end", false;
                if (line[i] == 'n') {
                    value += '\n';
                } else if (line[i] == '\\' || line[i] == '"') {
                    value += line[i];
                } else {
                    return error = "bad escape in a label value", false;
                }
            }
            if (i >= line.size()) return error = "unterminated label value", false;
            // Labels are compared by name only, so a="1",a="2" is refused even though the values
            // differ.
            for (const auto& [seen, unused] : sample.labels) {
                if (seen == name) return error = "label '" + name + "' twice", false;
            }
            sample.labels.emplace_back(name, value);
            at = i + 1;
            if (at < line.size() && line[at] == ',') ++at;
        }
        if (at >= line.size()) return error = "unterminated label set", false;
        ++at;
    }
    // Exactly one space must follow the name or the closing brace. After it, the stream splits the
    // rest on whitespace.
    if (at >= line.size() || line[at] != ' ') return error = "no space before the value", false;
    std::istringstream rest(line.substr(at));
    std::string value, timestamp, extra;
    rest >> value >> timestamp >> extra;
    if (!number(value, sample.value)) return error = "bad value '" + value + "'", false;
    if (!extra.empty()) return error = "text after the timestamp", false;
    // A timestamp is optional and is checked only for its characters: digits and minus signs.
    if (!timestamp.empty() && timestamp.find_first_not_of("-0123456789") != std::string::npos) {
        return error = "bad timestamp", false;
    }
    return true;
}

// The family a sample belongs to: a histogram's or summary's parts belong to their base.
std::string familyOf(const std::string& name, const std::map<std::string, std::string>& types) {
    // With types {req: histogram}, "req_bucket", "req_sum" and "req_count" all map to "req". If
    // req is a summary, only _sum and _count map to it, and "req_bucket" stays its own family.
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        const std::string s(suffix);
        // A name that is only the suffix, such as "_sum", has no base and is kept as it is.
        if (name.size() <= s.size() || !name.ends_with(s)) continue;
        const auto base = types.find(name.substr(0, name.size() - s.size()));
        if (base == types.end()) continue;
        if (base->second == "histogram" || (base->second == "summary" && s != "_bucket")) {
            return base->first;
        }
    }
    return name;
}

std::string seriesText(const Sample& sample, bool sorted, const char* without = nullptr) {
    auto labels = sample.labels;
    // Sorting makes label order irrelevant, so x{b="2",a="1"} and x{a="1",b="2"} both give
    // x{a="1",b="2"}.
    if (sorted) std::sort(labels.begin(), labels.end());
    std::string text = sample.name;
    std::string inner;
    for (const auto& [name, value] : labels) {
        if (without && name == without) continue;
        std::string escaped;
        // Label values are escaped again the way parseSample unescaped them, so the text can be
        // read back.
        for (char c : value) {
            if (c == '\\' || c == '"') escaped += '\\';
            escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        inner += (inner.empty() ? "" : ",") + name + "=\"" + escaped + "\"";
    }
    return inner.empty() ? text : text + "{" + inner + "}";
}

struct Buckets {
    std::vector<std::pair<double, double>> bounds;  // le, count, in the order written
};

std::string checkHistograms(const std::vector<Sample>& samples,
                            const std::map<std::string, std::string>& types,
                            const std::map<std::string, double>& bySeries) {
    // The key is the bucket series renamed to the family and with le removed. For example,
    // h_bucket{a="1",le="5"} becomes h{a="1"}, so every bucket of one labelled series collects
    // under one key.
    std::map<std::string, Buckets> histograms;  // base series without le -> buckets
    for (const Sample& sample : samples) {
        const std::string family = familyOf(sample.name, types);
        if (types.count(family) == 0 || types.at(family) != "histogram" ||
            sample.name != family + "_bucket") {
            continue;
        }
        double le = 0;
        std::string leText;
        for (const auto& [name, value] : sample.labels) {
            if (name == "le") leText = value;
        }
        // The le label is looked up by name. If it is missing, it is read as empty and fails
        // number, which is refused.
        if (!number(leText, le)) return "a bucket of " + family + " without a numeric le";
        Sample base = sample;
        base.name = family;
        histograms[seriesText(base, true, "le")].bounds.emplace_back(le, sample.value);
    }
    for (const auto& [series, buckets] : histograms) {
        for (std::size_t i = 1; i < buckets.bounds.size(); ++i) {
            // Bounds must rise strictly in the order written. Counts may stay level, because
            // buckets are cumulative.
            if (buckets.bounds[i].first <= buckets.bounds[i - 1].first) {
                return series + ": bucket bounds do not rise";
            }
            if (buckets.bounds[i].second < buckets.bounds[i - 1].second) {
                return series + ": bucket counts are not cumulative";
            }
        }
        // Only the last bucket is checked for infinity. Its count is the total that _count has to
        // match.
        if (buckets.bounds.empty() || !std::isinf(buckets.bounds.back().first)) {
            return series + ": no +Inf bucket";
        }
        const std::size_t brace = series.find('{');
        const std::string name = series.substr(0, brace);
        const std::string labels = brace == std::string::npos ? "" : series.substr(brace);
        // For the key h{a="1"}, this looks up h_count{a="1"} in bySeries. That map uses the same
        // sorted label text, so the keys match.
        const auto count = bySeries.find(name + "_count" + labels);
        if (count == bySeries.end() || count->second != buckets.bounds.back().second) {
            return series + ": _count missing or not equal to the +Inf bucket";
        }
        if (bySeries.count(name + "_sum" + labels) == 0) return series + ": no _sum";
    }
    return {};
}

}  // namespace

PrometheusDocument readPrometheusText(const std::string& text) {
    PrometheusDocument doc;
    // Empty text has no lines and passes. Otherwise the last line must end with a line feed.
    if (!text.empty() && text.back() != '\n') return doc.error = "no line feed at the end", doc;
    // helped holds names given a HELP, finished holds families whose samples have ended, and
    // canonical holds every series seen with its labels sorted.
    std::set<std::string> helped, finished, canonical;
    std::vector<Sample> samples;
    std::map<std::string, double> bySeries;
    std::string current;  // the family of the last sample
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty()) continue;
        if (line[0] == '#') {
            std::istringstream words(line.substr(1));
            std::string keyword, name, rest;
            words >> keyword >> name;
            // Any other comment is skipped, including one whose first word only starts with HELP
            // or TYPE.
            if (keyword != "HELP" && keyword != "TYPE") continue;  // a plain comment
            if (!metricName(name)) return doc.error = where + "bad name in " + keyword, doc;
            std::getline(words >> std::ws, rest);
            if (keyword == "HELP" && !helped.insert(name).second) {
                return doc.error = where + "second HELP of " + name, doc;
            }
            if (keyword == "TYPE") {
                static const std::set<std::string> kTypes = {"counter", "gauge", "histogram",
                                                             "summary", "untyped"};
                if (!kTypes.contains(rest))
                    return doc.error = where + "bad type '" + rest + "'", doc;
                // A TYPE is refused if the family already has one, or if any of its samples has
                // already appeared, either in a finished family or in the current one.
                if (doc.type.count(name) || finished.count(name) || current == name) {
                    return doc.error = where + "TYPE of " + name + " after its samples or twice",
                           doc;
                }
                doc.type[name] = rest;
            }
            continue;
        }
        Sample sample;
        std::string error;
        if (!parseSample(line, sample, error)) return doc.error = where + error, doc;
        const std::string family = familyOf(sample.name, doc.type);
        if (family != current) {
            if (finished.count(family)) {
                return doc.error = where + "the samples of " + family + " do not stand together",
                       doc;
            }
            // When the family changes, the one left behind is closed, and a later sample of it is
            // refused above.
            if (!current.empty()) finished.insert(current);
            current = family;
        }
        const auto type = doc.type.find(family);
        // Writing !(value >= 0) refuses NaN as well as negative values.
        if (type != doc.type.end() && type->second == "counter" && !(sample.value >= 0)) {
            return doc.error = where + "a counter below zero", doc;
        }
        // The duplicate check uses sorted labels, so the same series written in another label
        // order still counts twice.
        if (!canonical.insert(seriesText(sample, true)).second) {
            return doc.error = where + "series written twice", doc;
        }
        // doc.samples keeps labels in written order so tests can look up the text exactly.
        // bySeries keeps them sorted for checkHistograms.
        doc.samples[seriesText(sample, false)] = sample.value;
        bySeries[seriesText(sample, true)] = sample.value;
        samples.push_back(sample);
    }
    doc.error = checkHistograms(samples, doc.type, bySeries);
    return doc;
}

}  // namespace sscplan::appserver::testing
