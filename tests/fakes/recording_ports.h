#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ports.h"

namespace sscplan::testing {

// Counts how often pending events were let run; an optional action runs on each of them
// (with the count so far), standing in for what a window event would do.
class CountingEventPump final : public EventPump {
  public:
    void runPending() override {
        ++count_;
        if (action_) action_(count_);
    }
    int count() const { return count_; }
    void onRun(std::function<void(int)> action) { action_ = std::move(action); }

  private:
    int count_ = 0;
    std::function<void(int)> action_;
};

// The user's answer to an OK/Cancel box, which every fake that asks takes from its test.
enum class Answer { Ok, Cancel };

// Records every text shown, in order; confirm answers what the test told it.
class RecordingMessageBoxes final : public MessageBoxes {
  public:
    using Answer = testing::Answer;
    explicit RecordingMessageBoxes(Answer answer) : answer(answer) {}

    void inform(const std::string& text) override { shown.push_back(text); }
    bool confirm(const std::string& text) override {
        shown.push_back(text);
        return answer == Answer::Ok;
    }

    std::vector<std::string> shown;
    Answer answer;
};

// Records every address handed to the user's browser, in order.
class RecordingUrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

}  // namespace sscplan::testing
