/*
 * Creates every process-wide object of the program, putting test-supplied ports in place of the
 * program's own where given, and then runs start-up and the Qt event loop. Program owns a single
 * ProgramParts. start loads the main window on its first call and runs its creation handler; on
 * failure it unbinds the view and destroys the window before returning false. run enters the event
 * loop only after a successful start and returns 0 either way.
 */
#include "app/program.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "app/program_parts.h"
#include "platform/run_directory.h"
#include "update/leftover_updater.h"
#include "updater/updater_image.h"

#ifndef SSCPLAN_PRIMARY_HOST
// Used only when the build does not define a primary host of its own.
#define SSCPLAN_PRIMARY_HOST "127.0.0.1"
#endif

namespace sscplan {
namespace {

// An installation from a package belongs to the package manager, which alone replaces it;
// a release built without an update key is replaced by hand.
#if defined(SSCPLAN_PACKAGE_BUILD)
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kPackageManager;
#elif defined(SSCPLAN_UPDATE_BY_HAND)
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kByHand;
#else
constexpr UpdateDelivery kUpdateDelivery = UpdateDelivery::kSelfUpdate;
#endif

}  // namespace

Endpoints fixedEndpoints() {
    return {std::string("http://") + SSCPLAN_PRIMARY_HOST + ":19300/appinit.php",
            "http://127.0.0.1:19200/"};
}

// Flushes every C output stream, then leaves with _Exit, which runs no atexit handlers and no
// static or member destructors.
void ImmediateProgramEnd::end(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

namespace {

// Reports through betRangeFound whether deriveBetRange succeeded on the copy it returns.
EditionInfo derivedEdition(EditionInfo edition, bool& betRangeFound) {
    betRangeFound = deriveBetRange(edition);
    return edition;
}

// A non-null replacement wins; otherwise the program's own object is used.
template <typename Port>
Port& chosen(Port* replacement, Port& own) {
    return replacement ? *replacement : own;
}

}  // namespace

// betRangeFound is declared before edition, so it already holds its default of true when deriving
// the edition overwrites it. A user's close of the loading window ends the program with code 0.
ProgramParts::ProgramParts(Endpoints endpointsIn, const ProgramPorts& ports,
                           EditionInfo fixedEdition)
    : endpoints(std::move(endpointsIn)),
      edition(derivedEdition(std::move(fixedEdition), betRangeFound)),
      state{updaterPathIn(runDirectory()), {}, 0, false},
      messages(chosen(ports.messages, static_cast<MessageBoxes&>(qtMessages))),
      urls(chosen(ports.urls, static_cast<UrlOpener&>(qtUrls))),
      processes(chosen(ports.processes, *nativeProcesses)),
      programEnd(chosen(ports.programEnd, static_cast<ProgramEnd&>(immediateEnd))),
      clock(chosen(ports.clock, static_cast<Clock&>(systemClock))),
      transport(chosen(ports.transport, static_cast<HttpTransport&>(curlTransport))),
      client(transport, clock, events),
      board(engine, drawHistory, clock, events, edition.planName,
            [this] { return state.formulaPeriods; }),
      loading(edition.title, [this] { programEnd.end(0); }),
      update(edition, state.updaterPath, updaterImage(),
             UpdateCheckPorts{loading, events, messages, files, processes, programEnd},
             kUpdateDelivery),
      startup(StartupServices{edition, endpoints, client, settings, loading, messages, events,
                              update, board, engine, drawClock, drawHistory, view}),
      drawClock(client, clock),
      engine(clock, prototypes),
      drawTimer(drawClock, view, events, board, currentDraw, drawHistory) {}

Program::Program(Endpoints endpoints, ProgramPorts ports, std::optional<EditionInfo> edition)
    : parts_(std::make_unique<ProgramParts>(std::move(endpoints), ports,
                                            edition ? std::move(*edition) : thisEdition())) {}

// The view is unbound before the window goes, so it never holds a pointer to a destroyed window.
Program::~Program() {
    if (parts_->window) parts_->view.bind(nullptr);
    parts_->window.reset();
}

void Program::loadMainWindow() {
    ProgramParts& p = *parts_;
    // Module initialisers, in their order: the leftover updater, then the edition, which
    // ends by loading the main window.
    removeLeftoverUpdater(p.files, p.state.updaterPath);
    // A failed bet-range search is reported to the user, and loading goes on.
    if (!p.betRangeFound) p.messages.inform(kBetRangeSearchFailed);

    p.window = std::make_unique<MainWindow>(WindowServices{
        p.edition, p.state, p.view, p.loading, p.startup, p.board, p.messages, p.urls,
        [&p] { p.drawTimer.onDrawTimer(); }, [] { QCoreApplication::quit(); }});
    p.view.bind(p.window.get());
}

bool Program::start() {
    ProgramParts& p = *parts_;
    if (!p.window) loadMainWindow();
    if (p.window->onCreated()) return true;
    // Unbinding before the reset matches the destructor's order; a later start would then load a
    // new window.
    p.view.bind(nullptr);
    p.window.reset();
    return false;
}

int Program::run() {
    if (start()) QCoreApplication::exec();
    return 0;
}

MainWindow* Program::window() const { return parts_->window.get(); }

}  // namespace sscplan
