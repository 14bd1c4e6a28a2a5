#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "appserver/cloud_service.h"
#include "appserver/draw_board.h"
#include "appserver/draw_store.h"
#include "appserver/http_engine.h"
#include "appserver/http_router.h"

// The routes of the server over the cloud service and the pages:
//
//   POST /, /appinit.php, /draw       cloud functions (form body "DATA=...")
//   GET  /newphase                    the latest period identifier, e.g. 20261211-023
//   GET  /panel                       the desktop's web panel
//   GET  /panel/data                  the panel's data document, for its script
//   GET  /, /history[?date=YYYYMMDD]  the draw history
//   GET  /update/NAME, NAME.sig       the offered update and its signature

namespace sscplan::appserver {

struct OfferedFile {
    std::string name;  // the file name the update is served under
    std::string bytes;
    std::string signature;  // the contents of FILE.sig
};

class HttpFront {
  public:
    // References must outlive the front.
    HttpFront(const CloudService& service, const DrawBoard& board, DrawStore& store,
              std::optional<OfferedFile> offered, RequestLog& log, EngineLimits limits);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds `host`:`port` (port 0: a free one); `bound` is then "HOST:PORT" with the port
    // actually bound. Connections are answered once start() has run.
    bool listen(const std::string& host, int port, std::string& bound, std::string& error);
    void start();

    // Stops accepting, lets the requests in flight finish and waits for them, within the
    // engine's bound; false when a store read outlasted it (see HttpEngine::stop).
    bool stop();

    HttpEngine& engine() { return engine_; }
    const HttpRouter& router() const { return router_; }

  private:
    void route(std::optional<OfferedFile> offered);
    std::string baseOf(const HttpRequest& request) const;
    HttpReply cloudCall(const HttpRequest& request) const;
    HttpReply history(const HttpRequest& request) const;

    const CloudService& service_;
    const DrawBoard& board_;
    DrawStore& store_;
    HttpRouter router_;
    HttpEngine engine_;
    // The listeners bound to every address or to loopback: they hand out the address the
    // client used.
    std::set<std::string, std::less<>> wildcards_;
    // The loopback listeners: only a proxy on this machine reaches them, so the scheme its
    // client used (X-Forwarded-Proto) is believed there, and nowhere else.
    std::set<std::string, std::less<>> proxied_;
};

}  // namespace sscplan::appserver
