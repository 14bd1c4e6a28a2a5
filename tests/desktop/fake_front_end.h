#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/front_end.h"
#include "platform/ports.h"
#include "platform/program_ports.h"
#include "tests/desktop/fake_surface.h"
#include "tests/fakes/recording_ports.h"
#include "tests/support/temp_dir.h"

namespace sscplan::testing {

// A window toolkit in memory: message boxes and the browser record what they are given,
// the main window is a FakeSurface, the current directory a fresh temporary one, and the
// message loop runs the test's `whileRunning` and returns.
class FakeFrontEnd final : public FrontEnd {
  public:
    // What happened to the loading windows; it outlives them.
    struct LoadingRecord {
        std::vector<std::string> captions;
        std::vector<std::string> shownTexts;
        bool open = false;
        int closes = 0;
        std::function<void()> userClose;  // the last window's "the user closed it"
    };

    MessageBoxes& messages() override { return messageBoxes; }
    EventPump& events() override { return eventPump; }
    UrlOpener& urls() override { return urlOpener; }

    std::unique_ptr<LoadingWindow> createLoadingWindow(std::string caption,
                                                       std::function<void()> onUserClose) override {
        loading.captions.push_back(std::move(caption));
        loading.userClose = std::move(onUserClose);
        return std::make_unique<Loading>(loading);
    }
    std::unique_ptr<MainWindowSurface> createMainWindow(MainWindowLogic& logic) override {
        auto window = std::make_unique<FakeSurface>();
        window->onShown = [this] { loadingOpenWhenShown = loading.open; };
        surface = window.get();
        this->logic = &logic;
        ++mainWindows;
        return window;
    }
    std::string currentDirectory() override { return directory.text(); }
    void runMessageLoop() override {
        ++loops;
        if (whileRunning) whileRunning();
    }
    void quit() override { ++quits; }

    std::string settingsPath() const { return directory.file("配置.ini"); }

    RecordingMessageBoxes messageBoxes{Answer::Cancel};
    CountingEventPump eventPump;
    RecordingUrlOpener urlOpener;
    LoadingRecord loading;
    TempDir directory;
    // The last main window made; it lives as long as the program keeps it.
    FakeSurface* surface = nullptr;
    MainWindowLogic* logic = nullptr;
    int mainWindows = 0;
    bool loadingOpenWhenShown = false;
    std::function<void()> whileRunning;
    int loops = 0;
    int quits = 0;

  private:
    class Loading final : public LoadingWindow {
      public:
        explicit Loading(LoadingRecord& record) : record_(record) {}
        bool show(const std::string& text) override {
            if (record_.open) return false;
            record_.open = true;
            record_.shownTexts.push_back(text);
            return true;
        }
        bool close() override {
            if (!record_.open) return false;
            record_.open = false;
            ++record_.closes;
            return true;
        }

      private:
        LoadingRecord& record_;
    };
};

}  // namespace sscplan::testing
