/*
 * Fakes of the desktop ports that push one text entry per call into a shared Journal, which each
 * fake holds by reference. The Journal must therefore outlive them. ScriptedClient answers from
 * public fields that a test fills in beforehand. Init succeeds only for endpoints marked
 * reachable, and selectDraw gives `table` unless drawsAnswer is false. JournalPorts also records
 * the texts it shows and answers confirm from its `answer` field. NoTransport returns empty text
 * for every request.
 */
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "client/cloud_client.h"
#include "client/init_settings.h"
#include "desktop/startup_host.h"
#include "platform/clock.h"
#include "platform/draw_view.h"
#include "platform/http.h"
#include "platform/ports.h"
#include "platform/program_ports.h"
#include "tests/fakes/recording_ports.h"

// Fakes of the desktop program's ports that write what they are asked into one journal, so
// that a test sees the order of the steps across all of them.
namespace sscplan::testing {

using Journal = std::vector<std::string>;

// Every request returns an empty string.
class NoTransport final : public HttpTransport {
  public:
    std::string post(const std::string&, const std::string&) override { return {}; }
    std::string get(const std::string&) override { return {}; }
    std::string plainGet(const std::string&) override { return {}; }
};

class JournalView final : public DrawView {
  public:
    explicit JournalView(Journal& journal) : journal_(journal) {}
    // Each entry begins with a word naming the call, so a test can compare the journal with lines
    // such as "history 101 10001".
    void showDrawTime(const std::string& text) override { journal_.push_back("time " + text); }
    void addHistoryRow(const std::string& period, const std::string& numbers) override {
        journal_.push_back("history " + period + " " + numbers);
    }
    void showCurrentDraw(const std::string& period, const std::string& digits) override {
        journal_.push_back("current " + period + " " + digits);
    }

  private:
    Journal& journal_;
};

class JournalPlanBox final : public PlanBox {
  public:
    explicit JournalPlanBox(Journal& journal) : journal_(journal) {}
    // Keeps the last text for the test to read, but journals only "plan".
    void setText(const std::string& text) override {
        this->text = text;
        journal_.push_back("plan");
    }
    void placeCaretAtEnd() override {}
    std::string text;

  private:
    Journal& journal_;
};

class JournalEvents final : public EventPump {
  public:
    explicit JournalEvents(Journal& journal) : journal_(journal) {}
    // Only journalled; no event is run.
    void runPending() override { journal_.push_back("pending events"); }

  private:
    Journal& journal_;
};

// Message boxes, the loading window and the update hand-over's ports.
class JournalPorts final : public MessageBoxes,
                           public LoadingWindow,
                           public FileStore,
                           public ProcessStarter,
                           public ProgramEnd {
  public:
    // `answer` decides what every confirm returns.
    JournalPorts(Journal& journal, Answer answer) : answer(answer), journal_(journal) {}

    void inform(const std::string& text) override {
        journal_.push_back("message " + text);
        shown.push_back(text);
    }
    // A confirm is journalled and recorded exactly like an inform, so the two look the same in the
    // journal. It returns true only for Answer::Ok.
    bool confirm(const std::string& text) override {
        inform(text);
        return answer == Answer::Ok;
    }
    bool show(const std::string& text) override {
        journal_.push_back("loading shown " + text);
        return true;
    }
    bool close() override {
        journal_.push_back("loading closed");
        return true;
    }
    // Reports no file as present, and no removal as done.
    bool exists(const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
    // Journals the path only; the bytes are discarded.
    bool writeExecutable(const std::string& path, std::span<const std::uint8_t>) override {
        journal_.push_back("write " + path);
        return true;
    }
    bool startDetached(const std::string& program, const std::vector<std::string>&) override {
        journal_.push_back("start " + program);
        return true;
    }
    // The end is only journalled and nothing stops, so the journal also shows any steps taken
    // after it.
    void end(int exitCode) override { journal_.push_back("end " + std::to_string(exitCode)); }

    std::vector<std::string> shown;
    Answer answer;

  private:
    Journal& journal_;
};

class JournalHost final : public StartupHost {
  public:
    explicit JournalHost(Journal& journal) : journal_(journal) {}
    void setWebAddress(const std::string& url) override { journal_.push_back("web " + url); }
    void applyFormulaPeriods() override { journal_.push_back("apply formula periods"); }

  private:
    Journal& journal_;
};

// A client whose answers the test sets; every server query goes into the journal.
class ScriptedClient final : public CloudClient {
  public:
    ScriptedClient(Journal& journal, HttpTransport& transport, const Clock& clock,
                   EventPump& events)
        : CloudClient(transport, clock, events), journal_(journal) {}

    // Journals the endpoint before checking it. An endpoint absent from `reachable` counts as
    // unreachable, and a failure sets the last error that a caller can show.
    bool init(const std::string& endpoint, std::int32_t) override {
        journal_.push_back("init " + endpoint);
        const bool up = reachable.contains(endpoint) && reachable.at(endpoint);
        if (!up) setLastError("初始化连接服务器失败！：服务器访问失败! 错误代码：9999");
        return up;
    }
    void copySettings(InitSettings& out) const override { out = settings; }
    // Journals the count. When drawsAnswer is false, it fails with the refusal error that the
    // fetch test expects in its message; otherwise it copies `table` out.
    bool selectDraw(std::int32_t count, DrawTable& out) override {
        journal_.push_back("select draws " + std::to_string(count));
        if (!drawsAnswer) {
            setLastError("获取最新开奖数据失败!拒绝访问 错误代码：1001");
            return false;
        }
        out = table;
        return true;
    }
    std::string latestPeriod() override {
        journal_.push_back("latest period");
        return latestPeriodText;
    }
    // Succeeds only when newestTexts is non-empty, and copies it out either way.
    bool newestDraw(std::vector<std::string>& out) override {
        journal_.push_back("newest draw");
        out = newestTexts;
        return !out.empty();
    }

    std::map<std::string, bool> reachable;
    InitSettings settings;
    bool drawsAnswer = true;
    DrawTable table;
    std::string latestPeriodText;
    std::vector<std::string> newestTexts;

  private:
    Journal& journal_;
};

// The newest-draw answer: draw `periodNo` of 2026-12-11 with `numbers`, the next one due
// at `nextDue` (Unix seconds, written as this machine's local time).
inline std::vector<std::string> newestAnswer(const std::string& periodNo,
                                             const std::string& numbers,
                                             const std::string& nextPeriodNo,
                                             std::int64_t nextDue) {
    // Eight fields in order: date, period, draw time, numbers, "777", date, next period, and the
    // next due time as local date-time text.
    return {"20261211", periodNo,   "2026-12-11 10:00:00", numbers,
            "777",      "20261211", nextPeriodNo,          localDateTimeText(nextDue)};
}

}  // namespace sscplan::testing
