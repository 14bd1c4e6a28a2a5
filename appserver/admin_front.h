#pragma once

#include <string>

#include "appserver/draw_keeper.h"
#include "appserver/draw_store.h"
#include "appserver/health.h"
#include "appserver/http_engine.h"
#include "appserver/http_router.h"
#include "appserver/metrics.h"
#include "appserver/request_log.h"

// The operator's address, apart from the public ones (--admin-listen):
//
//   GET /health    200 while the instance can serve, 503 when its draws are behind the
//                  schedule; a JSON document of role, store and snapshot age either way
//   GET /metrics   the counters, in the Prometheus text exposition format 0.0.4

namespace sscplan::appserver {

// Where the admin address reads the instance's state; all must outlive the front.
struct AdminSources {
    const HttpEngine& front;
    const RequestLog& log;
    const DrawStore& store;
    const DrawKeeper& keeper;
    const ServerMetrics& metrics;
};

class AdminFront {
  public:
    AdminFront(AdminSources sources, RequestLog& log);
    AdminFront(const AdminFront&) = delete;
    AdminFront& operator=(const AdminFront&) = delete;

    bool listen(const std::string& host, int port, std::string& bound, std::string& error);
    void start();
    // As HttpFront::stop.
    bool stop();

  private:
    HealthInput healthInput() const;

    const AdminSources sources_;
    HttpRouter router_;
    HttpEngine engine_;
};

}  // namespace sscplan::appserver
