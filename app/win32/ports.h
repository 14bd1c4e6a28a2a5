#pragma once

#include "platform/ports.h"

namespace sscplan {

// The system's message boxes, captioned "信息：", with the system's own buttons, owned by
// the active window.
class Win32MessageBoxes final : public MessageBoxes {
  public:
    void inform(const std::string& text) override;
    bool confirm(const std::string& text) override;
};

// Runs the thread's pending window messages; a quit request seen there stays for the
// message loop.
class Win32EventPump final : public EventPump {
  public:
    void runPending() override;
};

// Hands http and https addresses, exactly as given, to the user's browser; nothing else.
class Win32UrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url) override;
};

// Whether the address is an http or https one (the scheme in any case).
bool isWebAddress(const std::string& url);

}  // namespace sscplan
