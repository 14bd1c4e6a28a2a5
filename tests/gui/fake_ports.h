/*
 * Fakes for the URL opener, process starter and program end that only record what they are asked,
 * in order: opened addresses, started program names (the arguments are dropped) and exit codes.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/program_ports.h"
#include "tests/fakes/recording_ports.h"

class RecordingUrlOpener final : public sscplan::UrlOpener {
  public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class RecordingProcessStarter final : public sscplan::ProcessStarter {
  public:
    /* Always reports success. */
    bool startDetached(const std::string& program, const std::vector<std::string>&) override {
        started.push_back(program);
        return true;
    }
    std::vector<std::string> started;
};

class RecordingProgramEnd final : public sscplan::ProgramEnd {
  public:
    void end(int exitCode) override { codes.push_back(exitCode); }
    std::vector<int> codes;
};
