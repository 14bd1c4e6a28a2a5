#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/appserver/e2e_support.h"

// What the tests of the drawer role compare: the draws each instance says it drew (its
// "drew" lines), the draws it served, and the draws the store holds, each as
// "DATE-PERIOD" -> numbers.

namespace sscplan::appserver::testing {

using DrawsByPeriod = std::map<std::string, std::string>;

// The latest period a server serves, "" when it serves none or does not answer.
inline std::string latestPeriodOf(ServerProcess& server) {
    auto res = RawClient(server.port(0)).get("/newphase");
    return res && res->status == 200 ? res->body : "";
}

// The "drew DATE-PERIOD NUMBERS" lines of a server's log, in order.
inline std::vector<std::pair<std::string, std::string>> drewLines(const std::string& log) {
    std::vector<std::pair<std::string, std::string>> drawn;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string program, verb, period, numbers;
        if (words >> program >> verb >> period >> numbers && program == "ssc-server:" &&
            verb == "drew") {
            drawn.emplace_back(period, numbers);
        }
    }
    return drawn;
}

// The draws of `ssc-server export` ("DATE,PERIOD,TIME,NUMBERS,SEED" lines).
inline DrawsByPeriod exportedDraws(const std::string& exported) {
    DrawsByPeriod draws;
    std::istringstream lines(exported);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        if (fields.size() == 5) draws[fields[0] + "-" + fields[1]] = fields[3];
    }
    return draws;
}

// Adds the draws a server serves now (its panel's table) to `served`; a period served
// with other numbers than before is added to `conflicts`.
inline void recordServed(int port, DrawsByPeriod& served, std::vector<std::string>& conflicts) {
    RawClient raw(port);
    const auto res = raw.get("/panel/data");
    if (!res || res->status != 200) return;
    const auto doc = nlohmann::json::parse(res->body, nullptr, false);
    if (!doc.is_object() || !doc.contains("draws")) return;
    for (const auto& row : doc["draws"]) {
        const std::string period = row.at(0).get<std::string>();
        const std::string numbers = row.at(1).get<std::string>();
        const auto [at, added] = served.emplace(period, numbers);
        if (!added && at->second != numbers) conflicts.push_back(period);
    }
}

}  // namespace sscplan::appserver::testing
