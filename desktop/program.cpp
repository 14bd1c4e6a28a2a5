/*
 * Builds every process-wide part and drives start-up. Each port is either the test's replacement
 * from ProgramPorts or the front end's or platform's own, and the update delivery follows from the
 * build flags. loadMainWindow removes any leftover updater, reports a failed bet-range derivation,
 * then creates the hidden main window and binds it to the logic and the view. start runs the
 * creation handler; when it fails, it unbinds both and destroys the window.
 */
#include "desktop/program.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "desktop/front_end.h"
#include "desktop/program_parts.h"
#include "platform/run_directory.h"
#include "update/leftover_updater.h"
#if defined(SSCPLAN_SELF_UPDATE)
#include "updater/updater_image.h"
#endif

#ifndef SSCPLAN_PRIMARY_HOST
// This host is used when the build defines none.
#define SSCPLAN_PRIMARY_HOST "127.0.0.1"
#endif

namespace sscplan {
namespace {

// An installation from a package belongs to the package manager, which alone replaces it;
// a build that carries no updater (a release without an update key) is replaced by hand.
#if defined(SSCPLAN_SELF_UPDATE)
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kSelfUpdate;
#elif defined(SSCPLAN_PACKAGE_BUILD)
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kPackageManager;
#else
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kByHand;
#endif

// Without self-update, the updater image is an empty span.
std::span<const std::uint8_t> carriedUpdater() {
#if defined(SSCPLAN_SELF_UPDATE)
    return updaterImage();
#else
    return {};
#endif
}

// betRangeFound is declared before edition, so its default true is already set when this
// overwrites it with the result of deriveBetRange.
EditionInfo derivedEdition(EditionInfo edition, bool& betRangeFound) {
    betRangeFound = deriveBetRange(edition);
    return edition;
}

// A non-null replacement wins; otherwise the front end's or platform's own port is used.
template <typename Port>
Port& chosen(Port* replacement, Port& own) {
    return replacement ? *replacement : own;
}

}  // namespace

Endpoints fixedEndpoints() {
    return {std::string("http://") + SSCPLAN_PRIMARY_HOST + ":19300/appinit.php",
            "http://127.0.0.1:19200/"};
}

// _Exit skips the stream flushing that exit performs, so every open output stream is flushed
// first.
void ImmediateProgramEnd::end(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

// Members are built in declaration order, not in this list's order. startup, for example, receives
// drawClock, engine and drawHistory before they are constructed. Closing the loading window ends
// the process with code 0, and a closed main window quits the front end's loop.
ProgramParts::ProgramParts(FrontEnd& frontEndIn, Endpoints endpointsIn, const ProgramPorts& ports,
                           EditionInfo fixedEdition)
    : frontEnd(frontEndIn),
      endpoints(std::move(endpointsIn)),
      edition(derivedEdition(std::move(fixedEdition), betRangeFound)),
      state{updaterPathIn(runDirectory()), {}, 0, false},
      events(frontEnd.events()),
      messages(chosen(ports.messages, frontEnd.messages())),
      urls(chosen(ports.urls, frontEnd.urls())),
      processes(chosen(ports.processes, *nativeProcesses)),
      programEnd(chosen(ports.programEnd, static_cast<ProgramEnd&>(immediateEnd))),
      clock(chosen(ports.clock, static_cast<Clock&>(systemClock))),
      transport(chosen(ports.transport, *nativeTransport)),
      client(transport, clock, events),
      board(engine, drawHistory, clock, events, edition.planName,
            [this] { return state.formulaPeriods; }),
      loading(frontEnd.createLoadingWindow(edition.title, [this] { programEnd.end(0); })),
      update(edition, state.updaterPath, carriedUpdater(),
             UpdateCheckPorts{*loading, events, messages, files, processes, programEnd},
             kUpdateDelivery),
      startup(StartupServices{edition, endpoints, client, settings, *loading, messages, events,
                              update, board, engine, drawClock, drawHistory, view}),
      drawClock(client, clock),
      engine(clock, prototypes),
      drawTimer(drawClock, view, events, board, currentDraw, drawHistory),
      logic(MainWindowServices{edition, state, view, *loading, startup, board, messages, urls,
                               [this] { drawTimer.onDrawTimer(); }, [this] { frontEnd.quit(); }}) {}

Program::Program(FrontEnd& frontEnd, Endpoints endpoints, ProgramPorts ports,
                 std::optional<EditionInfo> edition)
    : parts_(std::make_unique<ProgramParts>(frontEnd, std::move(endpoints), ports,
                                            edition ? std::move(*edition) : thisEdition())) {}

// The view and the logic are unbound before the window is destroyed, so neither keeps a pointer to
// it.
Program::~Program() {
    ProgramParts& p = *parts_;
    p.view.bind(nullptr);
    p.logic.bind(nullptr);
    p.window.reset();
}

void Program::loadMainWindow() {
    ProgramParts& p = *parts_;
    // Module initialisers, in their order: the leftover updater, then the edition, which
    // ends by loading the main window.
    removeLeftoverUpdater(p.files, p.state.updaterPath);
    if (!p.betRangeFound) p.messages.inform(kBetRangeSearchFailed);

    // The front end may report events to logic before bind; the handlers check for a null surface.
    p.window = p.frontEnd.createMainWindow(p.logic);
    p.logic.bind(p.window.get());
    p.view.bind(p.window.get());
}

bool Program::start() {
    ProgramParts& p = *parts_;
    // A window already loaded by loadMainWindow is reused, not created again.
    if (!p.window) loadMainWindow();
    if (p.logic.onCreated(p.frontEnd.currentDirectory())) return true;
    // Unbinding before reset keeps view writes and handlers from reaching a destroyed window;
    // window() then returns nullptr.
    p.view.bind(nullptr);
    p.logic.bind(nullptr);
    p.window.reset();
    return false;
}

int Program::run() {
    // 0 is returned whether or not start succeeded.
    if (start()) parts_->frontEnd.runMessageLoop();
    return 0;
}

MainWindowSurface* Program::window() const { return parts_->window.get(); }

}  // namespace sscplan
