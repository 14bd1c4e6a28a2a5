#pragma once

#include "platform/ports.h"

namespace sscplan {

// Message boxes with the caption "信息：", modal to the program's windows.
class QtMessageBoxes final : public MessageBoxes {
  public:
    void inform(const std::string& text) override;
    bool confirm(const std::string& text) override;
};

class QtEventPump final : public EventPump {
  public:
    void runPending() override;
};

// Hands http and https addresses to the desktop's browser, percent-encoded as they came;
// every other scheme, and an address that is not validly encoded, is refused.
class QtUrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url) override;
};

}  // namespace sscplan
