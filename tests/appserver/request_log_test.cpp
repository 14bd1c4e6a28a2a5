/*
 * Tests RequestLog by pointing it at a pipe and reading what it wrote. The tests cover the default
 * summary without per-request lines and the lines written when asked for. They also cover dropping
 * and counting lines when the pipe is full, escaping of client bytes, cutting of overlong lines,
 * sending logLine into the queue, and a stop that ends within its grace while the pipe is never
 * read.
 */
#include "appserver/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "appserver/log_line.h"

namespace sscplan::appserver {
namespace {

// A pipe the log writes into; the test reads it when it chooses to.
class LogPipe {
  public:
    LogPipe() {
        EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
        // The read end is non-blocking, so drain returns what is already there instead of waiting
        // for more.
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~LogPipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int writeEnd() const { return fds_[1]; }
    // Everything written so far.
    std::string drain() {
        std::string text;
        char buffer[65536];
        ssize_t got;
        // On an empty pipe, read fails with EAGAIN, which ends the loop, so drain never blocks.
        while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

  private:
    int fds_[2] = {-1, -1};
};

TEST(RequestLog, ByDefaultWritesTheSummaryAndNoLinePerRequest) {
    LogPipe pipe;
    RequestLog log(RequestLogOptions{.fd = pipe.writeEnd()});
    log.line("serving simulated draws");
    for (int i = 0; i < 30; ++i) log.request("newestdraw", "0", 100 + i, "POST", "/draw");
    log.request("-", "1003", 5000, "POST", "/draw");
    log.request("newphase", "200", 20, "GET", "/newphase");
    log.stop();
    const std::string text = pipe.drain();
    EXPECT_NE(text.find("ssc-server: serving simulated draws\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("/draw"), std::string::npos) << "no line per request: " << text;
    EXPECT_EQ(text.find("/newphase"), std::string::npos) << text;
    // 30 newestdraw calls plus two others make 32 requests.
    const std::size_t summary = text.find("ssc-server: summary: 32 requests");
    ASSERT_NE(summary, std::string::npos) << text;
    const std::string line = text.substr(summary, text.find('\n', summary) - summary);
    EXPECT_NE(line.find("newestdraw 0 30"), std::string::npos) << line;
    EXPECT_NE(line.find("- 1003 1"), std::string::npos) << line;
    EXPECT_NE(line.find("newphase 200 1"), std::string::npos) << line;
    EXPECT_NE(line.find("p50 128us"), std::string::npos) << line;  // bucket of 100..129
    // The 5000 us request is the largest, shown in milliseconds.
    EXPECT_NE(line.find("max 5ms"), std::string::npos) << line;
    EXPECT_NE(line.find("0 log lines dropped"), std::string::npos) << line;
}

TEST(RequestLog, PerRequestLinesOnRequest) {
    LogPipe pipe;
    RequestLog log(RequestLogOptions{.perRequest = true, .fd = pipe.writeEnd()});
    log.request("newestdraw", "0", 250, "POST", "/draw");
    log.stop();
    EXPECT_NE(pipe.drain().find("ssc-server: newestdraw 0 250us POST /draw\n"), std::string::npos);
}

TEST(RequestLog, AFullPipeDropsAndCountsLinesInsteadOfWaiting) {
    LogPipe pipe;
    // A pipe of one page that nobody reads: the writer soon blocks in write().
    fcntl(pipe.writeEnd(), F_SETPIPE_SZ, 4096);
    // With a queue of 16 lines and a single page of pipe, most of the 20000 lines have nowhere to
    // go.
    RequestLog log(RequestLogOptions{.perRequest = true, .queuedLines = 16, .fd = pipe.writeEnd()});
    constexpr int kRequests = 20000;
    for (int i = 0; i < kRequests; ++i) {
        log.request("newestdraw", "0", 100, "POST", "/draw/" + std::to_string(i));
    }
    // Every call above returned although the pipe is full: the lines were dropped.
    const std::uint64_t dropped = log.dropped();
    EXPECT_GT(dropped, 0u);
    // Some lines did fit into the pipe and the queue, so not all of them were dropped.
    EXPECT_LT(dropped, static_cast<std::uint64_t>(kRequests));

    // Once the pipe is read again, the summary says how many were dropped.
    std::string text;
    // The pipe is drained while stop() runs so that the summary has room to be written. The reader
    // ends once the summary's tail has arrived, or after 2000 rounds of 5 ms.
    std::thread reader([&] {
        for (int i = 0; i < 2000 && text.find("log lines dropped") == std::string::npos; ++i) {
            text += pipe.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    log.stop();
    reader.join();
    text += pipe.drain();
    EXPECT_NE(text.find("summary: " + std::to_string(kRequests) + " requests"), std::string::npos);
    EXPECT_NE(text.find(std::to_string(dropped) + " log lines dropped"), std::string::npos) << text;
}

TEST(RequestLog, WhatAClientSentCannotForgeOrGarbleALine) {
    struct Case {
        std::string method;
        std::string path;
        const char* line;  // as written, after "ssc-server: newphase 404 7us "
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"GET", "/nope\nssc-server: drew 20261214-050 99999",
         "GET /nope\\x0assc-server: drew 20261214-050 99999"},
        {"GET", "/a\r\n\tb", "GET /a\\x0d\\x0a\\x09b"},
        {"GET", "/nul\0after"s, "GET /nul\\x00after"},
        {"GET", "/del\x7f\x1b[2J", "GET /del\\x7f\\x1b[2J"},
        {"GET", "/\xe5\xbc\x80\xff", "GET /\\xe5\\xbc\\x80\\xff"},
        // A backslash is escaped too, so that "\x0a" in a line always means the byte.
        {"GET", "/a\\x0ab", "GET /a\\x5cx0ab"},
        {"G\nET", "/", "G\\x0aET /"},
        {"GET", "/plain/path?q=1&r=~", "GET /plain/path?q=1&r=~"},
    };
    LogPipe pipe;
    {
        RequestLog log(RequestLogOptions{.perRequest = true, .fd = pipe.writeEnd()});
        for (const Case& c : cases) log.request("newphase", "404", 7, c.method, c.path);
    }
    std::string expected;
    // Each expected line is the fixed prefix plus the escaped method and path, in the order the
    // cases were logged.
    for (const Case& c : cases) expected += "ssc-server: newphase 404 7us "s + c.line + "\n";
    const std::string text = pipe.drain();
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The rest is the summary, one line.
    EXPECT_TRUE(text.substr(expected.size()).starts_with("ssc-server: summary: 8 requests"));
}

TEST(RequestLog, AnOverlongLineIsCutToWhatAPipeTakesWhole) {
    for (const std::string& text : {std::string(5000, 'a'), std::string(1500, '\n'),
                                    std::string(kLongestLogLine - 13, 'b') + "\x01"}) {
        const std::string line = logLineText(text);
        EXPECT_LE(line.size(), kLongestLogLine) << text.size();
        // The cut falls on the end of an escape, so at most 3 bytes short of the limit are left
        // unused.
        EXPECT_GT(line.size(), kLongestLogLine - 4) << text.size();  // cut at an escape's end
        EXPECT_TRUE(line.ends_with("...\n")) << line.substr(line.size() - 10);
        EXPECT_EQ(line.find('\n'), line.size() - 1);
    }
    // 12 bytes of prefix, L-13 c's and the line feed make exactly L bytes, which is kept whole.
    const std::string fits(kLongestLogLine - 13, 'c');
    EXPECT_EQ(logLineText(fits), "ssc-server: " + fits + "\n");
}

TEST(RequestLog, WhileItRunsLogLinesGoIntoItsQueue) {
    LogPipe pipe;
    {
        RequestLog log(RequestLogOptions{.fd = pipe.writeEnd()});
        // While redirect exists, logLine goes into this log's queue, in order with the log's own
        // lines.
        const LogLinesTo redirect(log);
        logLine("drew 20261213-050 12345");
        log.line("serving");
    }
    EXPECT_EQ(pipe.drain(), "ssc-server: drew 20261213-050 12345\nssc-server: serving\n");
}

TEST(RequestLog, AStopOnALogThatNeverDrainsEndsAndCountsWhatWasLeft) {
    LogPipe pipe;
    fcntl(pipe.writeEnd(), F_SETPIPE_SZ, 4096);
    RequestLog log(RequestLogOptions{
        .perRequest = true, .fd = pipe.writeEnd(), .stopGrace = std::chrono::milliseconds(200)});
    constexpr int kRequests = 3000;
    for (int i = 0; i < kRequests; ++i) {
        log.request("newestdraw", "0", 100, "POST", "/draw/" + std::to_string(i));
    }
    // Stopping runs on another thread so that a stop that hangs fails the test after 60 s instead
    // of blocking it.
    auto stopped = std::async(std::launch::async, [&] { log.stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the stop waits for a pipe nobody reads";
    // Every line is written or counted: the pipe holds whole lines only.
    const std::string text = pipe.drain();
    ASSERT_TRUE(text.ends_with("\n"));
    std::uint64_t written = 0;
    for (std::size_t at = 0;
         (at = text.find("ssc-server: newestdraw 0 100us POST /draw/", at)) != std::string::npos;
         ++at) {
        ++written;
    }
    EXPECT_GT(written, 0u);
    // written counts only request lines. The + 1 is the summary, which the equation counts among
    // the dropped lines.
    EXPECT_EQ(written + log.dropped(), static_cast<std::uint64_t>(kRequests) + 1)  // + summary
        << text.size();
    // Lines given after the stop are dropped, not queued for ever.
    log.line("late");
    // One more dropped line shows that a line given after the stop is counted at once.
    EXPECT_EQ(written + log.dropped(), static_cast<std::uint64_t>(kRequests) + 2);
}

}  // namespace
}  // namespace sscplan::appserver
