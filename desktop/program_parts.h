#pragma once

#include <memory>

#include "client/cloud_client.h"
#include "client/init_settings.h"
#include "common/edition.h"
#include "desktop/app_state.h"
#include "desktop/draw_timer.h"
#include "desktop/main_view.h"
#include "desktop/main_window_logic.h"
#include "desktop/main_window_surface.h"
#include "desktop/program.h"
#include "desktop/startup_sequence.h"
#include "draws/draw_clock.h"
#include "draws/draw_record.h"
#include "plans/plan_board.h"
#include "plans/plan_engine.h"
#include "plans/plan_prototypes.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/native_http.h"
#include "platform/native_ports.h"
#include "platform/ports.h"
#include "platform/program_ports.h"
#include "update/update_check.h"

namespace sscplan {

// Ends the process at once with the code. The process's memory, windows and helper
// processes go with it; nothing of the user's is left half-written, because every write of
// user data is atomic.
class ImmediateProgramEnd final : public ProgramEnd {
  public:
    [[noreturn]] void end(int exitCode) override;
};

// Every process-wide object of the program, each created once by Program. Members are
// declared in their order of creation.
struct ProgramParts {
    ProgramParts(FrontEnd& frontEnd, Endpoints endpoints, const ProgramPorts& ports,
                 EditionInfo fixedEdition);

    // Fixed before anything else exists.
    FrontEnd& frontEnd;
    Endpoints endpoints;
    bool betRangeFound = true;  // set while the edition below is derived
    EditionInfo edition;
    AppState state;

    // Platform ports: the front end's and the platform's own, or what a test put in their
    // place.
    SystemClock systemClock;
    std::unique_ptr<ProcessStarter> nativeProcesses = makeNativeProcessStarter();
    ImmediateProgramEnd immediateEnd;
    std::unique_ptr<FileStore> nativeFiles = makeNativeFileStore();
    FileStore& files = *nativeFiles;
    NativeHttpSession httpSession;
    std::unique_ptr<HttpTransport> nativeTransport = makeNativeHttpTransport();
    EventPump& events;
    MessageBoxes& messages;
    UrlOpener& urls;
    ProcessStarter& processes;
    ProgramEnd& programEnd;
    Clock& clock;
    HttpTransport& transport;

    // The process-wide objects in their order of creation; some are handed references to
    // objects declared after them, which they keep without using them while being built.
    MainView view;
    CloudClient client;
    InitSettings settings;
    PlanBoard board;
    std::unique_ptr<LoadingWindow> loading;
    UpdateCheck update;
    StartupSequence startup;
    DrawClock drawClock;
    DrawPair currentDraw;
    DrawHistory drawHistory;
    PlanEngine engine;
    PlanPrototypes prototypes;
    DrawTimerHandler drawTimer;
    MainWindowLogic logic;

    // Loaded by the edition initialiser; destroyed when start-up fails or the program ends.
    std::unique_ptr<MainWindowSurface> window;
};

}  // namespace sscplan
