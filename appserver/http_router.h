#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// The routing table of the server: which handler answers which method and path. The
// engine that carries the requests knows nothing of the routes, and a route is one line:
//   router.get("/path", handler);

namespace sscplan::appserver {

struct HttpRequest {
    std::string method;         // "GET", "POST", ...; HEAD is answered as GET
    std::string path;           // percent escapes decoded
    std::string query;          // the text after '?', as sent
    std::string host;           // the Host header
    std::string proto;          // X-Forwarded-Proto: how the client reached a proxy in front
    std::string_view listener;  // "HOST:PORT" of the listener it came to
    std::string body;           // at most the engine's body limit
    bool bodyTooLarge = false;  // the body was over the limit and was not kept

    // The decoded value of `name` in the query; empty when absent.
    std::string param(std::string_view name) const;
};

struct HttpReply {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    // A body the same for every client, made once and shared: when set, sent instead of
    // `body`.
    std::shared_ptr<const std::string> shared;
    bool close = false;    // the connection cannot carry another request
    bool noCache = false;  // "Cache-Control: no-cache": the body changes with every draw
    // "X-UA-Compatible: IE=edge": a page the desktop program shows in the system's browser
    // control, which otherwise picks an old document mode for it.
    bool newestDocumentMode = false;
    // What the request log counts the request under: a function name and its result.
    std::string function = "-";
    std::string result;
    // Work that may block (a store read): when set, the engine runs it on its worker
    // pool, within a bounded wait, and sends what it returns instead.
    std::function<HttpReply()> blocking;
    // The reply when that wait runs out.
    std::function<HttpReply()> timedOut;

    std::string_view bodyText() const { return shared ? std::string_view(*shared) : body; }
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpRouter {
  public:
    void get(const std::string& path, HttpHandler handler);
    void post(const std::string& path, HttpHandler handler);
    // The handler of `method` and `path`; nullptr when none.
    const HttpHandler* find(std::string_view method, const std::string& path) const;

  private:
    std::unordered_map<std::string, HttpHandler> get_;
    std::unordered_map<std::string, HttpHandler> post_;
};

}  // namespace sscplan::appserver
