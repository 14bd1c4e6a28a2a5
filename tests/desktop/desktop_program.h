#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/edition.h"
#include "common/text.h"
#include "desktop/program.h"
#include "desktop/program_parts.h"
#include "platform/program_ports.h"
#include "platform/settings_file.h"
#include "tests/desktop/fake_front_end.h"
#include "tests/fakes/fake_app_server.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_dir.h"

// The shared desktop program over a fake front end, against a fake application server on
// a loopback port, in the front end's own temporary current directory.
namespace sscplan::testing {

inline constexpr const char* kRiskWarning = "彩票有风险，投注需谨慎！";

// An http address on a loopback port where nothing listens.
inline std::string deadEndpoint() {
    return "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/appinit.php";
}

// Records the exit codes the program ends with, where the real port ends the process.
class RecordingProgramEnd final : public ProgramEnd {
  public:
    void end(int exitCode) override { codes.push_back(exitCode); }
    std::vector<int> codes;
};

struct DesktopRun {
    explicit DesktopRun(Endpoints endpoints, std::optional<EditionInfo> edition = std::nullopt,
                        Clock* clock = nullptr) {
        ProgramPorts ports;
        ports.clock = clock;
        ports.programEnd = &programEnd;
        program =
            std::make_unique<Program>(frontEnd, std::move(endpoints), ports, std::move(edition));
    }

    ProgramParts& parts() { return program->parts(); }
    FakeSurface& window() { return *frontEnd.surface; }
    const std::vector<std::string>& messages() const { return frontEnd.messageBoxes.shown; }
    std::string planText() const { return frontEnd.surface->text(ControlId::kPlanBox); }
    // The value stored under `key` in the edition's section; "<none>" when there is none.
    std::string stored(const std::string& key) {
        return SettingsFile(frontEnd.settingsPath()).read(parts().edition.title, key, "<none>");
    }
    // Writes the settings file from UTF-8 text, in GBK as the program keeps it.
    void writeSettings(const std::string& utf8) {
        writeTestFile(frontEnd.settingsPath(), utf8ToGbk(utf8).value());
    }

    FakeFrontEnd frontEnd;
    RecordingProgramEnd programEnd;
    std::unique_ptr<Program> program;
};

}  // namespace sscplan::testing
