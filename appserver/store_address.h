#pragma once

#include <string>

// The --db value: an SQLite file, or a libpq connection URI for PostgreSQL. A URI may
// carry a password, which must reach no log line and no error message.

namespace sscplan::appserver {

// Whether `address` is a libpq connection URI (postgresql:// or postgres://).
bool isPostgresAddress(const std::string& address);

// `address` as a log line may show it: a URI without its password; a file as it is.
std::string displayAddress(const std::string& address);

// `text` (a libpq message about `address`) on one line, every form of the address's
// password in it replaced by "***".
std::string scrubbedMessage(const std::string& text, const std::string& address);

}  // namespace sscplan::appserver
