/*
 * Runs the desktop client's initialisation and recent-draws request from a terminal, using a
 * native HTTP transport, the system clock and a pump that handles no events. A failure at either
 * step copies the client's lastError into the result. On success, trailing default-valued records
 * are trimmed and ok is set.
 */
#include "tools/commands/server_draws.h"

#include "client/cloud_client.h"
#include "draws/fetch_recent_draws.h"
#include "platform/clock.h"
#include "platform/native_http.h"
#include "platform/ports.h"

namespace sscplan::cli {
namespace {

// A terminal has no message box: the text is kept for the error line.
class KeptMessages final : public MessageBoxes {
  public:
    // Messages are dropped. confirm always answers false, so any question asked during the fetch
    // is declined.
    void inform(const std::string&) override {}
    bool confirm(const std::string&) override { return false; }
};

// A record equal to a default-constructed DrawRecord counts as padding.
bool isPadding(const DrawRecord& draw) { return draw == DrawRecord{}; }

}  // namespace

ServerDraws fetchServerDraws(const std::string& initUrl, std::int32_t count, std::int32_t appId) {
    const NativeHttpSession http;
    const std::unique_ptr<HttpTransport> transport = makeNativeHttpTransport();
    const SystemClock clock;
    NoEventPump events;
    CloudClient client(*transport, clock, events);
    ServerDraws result;
    if (!client.init(initUrl, appId)) {
        result.error = client.lastError();
        return result;
    }
    KeptMessages messages;
    if (!fetchRecentDraws(client, messages, count, result.draws)) {
        result.error = client.lastError();
        return result;
    }
    while (!result.draws.empty() && isPadding(result.draws.back())) result.draws.pop_back();
    result.ok = true;
    return result;
}

}  // namespace sscplan::cli
