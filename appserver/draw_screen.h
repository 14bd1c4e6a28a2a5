#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "draws/draw_record.h"

// Draws are served only in the forms the server stores them in: a row that another tool
// wrote into the store may hold anything, even bytes that are not text, and one such row
// must neither stop the server nor reach a client.

namespace sscplan::appserver {

// Why `draw` cannot be served, or the empty text when it can: the date is YYYYMMDD, the
// period 1 ... 120, the draw time YYYY-MM-DD HH:MM:SS and the numbers five digits. The
// stored bytes are quoted as they are: the log escapes what is not printable.
std::string unservableReason(const DrawRecord& draw);

class DrawScreen {
  public:
    // `draws` less the ones that cannot be served, in their order. Each one left out is
    // named once in the log, however often it is read again.
    DrawHistory servable(DrawHistory draws);

  private:
    // The rows already named; past this many, further ones are left out unnamed.
    static constexpr std::size_t kNamedAtMost = 1000;

    std::mutex mutex_;
    std::set<std::string> named_;
    bool toldOfMore_ = false;
};

}  // namespace sscplan::appserver
