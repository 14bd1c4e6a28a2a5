// The signing side of updates: a key pair, and the signature beside an update file.

#include <string>

#include "tools/command.h"
#include "update/key_files.h"

namespace sscplan::cli {
namespace {

// Maps an operation's error text to the exit status. Empty text gives kOk. Any other text is
// printed as "sscplan COMMAND: ERROR" on stderr and gives kFailed.
int reportResult(const std::string& error, std::string_view command, std::ostream& err) {
    if (error.empty()) return kOk;
    err << "sscplan " << command << ": " << error << "\n";
    return kFailed;
}

// Any argument count other than two prints the usage line and returns kBadUsage before anything is
// generated or written.
int runKeygen(Arguments args, std::ostream& /*out*/, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: sscplan keygen PRIVATE_FILE PUBLIC_FILE\n";
        return kBadUsage;
    }
    return reportResult(writeUpdateKeyPair(args[0], args[1]), "keygen", err);
}

// The four arguments are passed through unchecked. signUpdateFile validates the platform name,
// reads the key and the update file, and reports each failure as text.
int runSign(Arguments args, std::ostream& /*out*/, std::ostream& err) {
    if (args.size() != 4) {
        err << "usage: sscplan sign PRIVATE_FILE PLATFORM VERSION FILE\n";
        return kBadUsage;
    }
    return reportResult(signUpdateFile(args[0], args[1], args[2], args[3]), "sign", err);
}

// A namespace-scope object, so the registration happens during static initialisation, before main
// runs.
const CommandRegistration keygenCommand({
    "keygen",
    "keygen PRIVATE_FILE PUBLIC_FILE",
    "Makes an Ed25519 key pair for signing updates. Each file holds one line of 64\n"
    "hexadecimal digits; the private key file gets mode 0600 and an existing one is\n"
    "never overwritten. The updater accepts updates signed with the private key when\n"
    "the build is configured with -DSSCPLAN_UPDATE_PUBLIC_KEY=<the public key>.\n",
    runKeygen,
});

const CommandRegistration signCommand({
    "sign",
    "sign PRIVATE_FILE PLATFORM VERSION FILE",
    "Signs FILE as the update to VERSION (the version text the server offers) for\n"
    "PLATFORM, \"linux\" or \"windows\", and writes the signature to FILE.sig: one line,\n"
    "the platform, a space and 128 hexadecimal digits. The signature covers the platform,\n"
    "the version and the file's bytes, so the file is accepted only as that version and\n"
    "only by a program of that platform.\n",
    runSign,
});

}  // namespace
}  // namespace sscplan::cli
