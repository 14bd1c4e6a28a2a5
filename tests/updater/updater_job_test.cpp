/*
 * Runs the updater job against a temporary directory, a fake downloader that answers from a map
 * keyed by exact URL, and a fake process starter that only records calls. The fixture's SetUp
 * writes the old program and offers a new one, with its signature at the same address plus ".sig".
 * Each refusal case rewrites those answers before runUpdater is called, then checks that the old
 * bytes, the file mode and the directory's single entry all survive. Further parameterized suites
 * check how the five updater arguments are parsed and how ELF and PE headers are recognised for
 * each platform. Platform-only tests cover an unwritable directory on POSIX and a program file
 * held open on Windows.
 */
#include "updater/core/updater_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sscplan {
namespace {

using testing::readTestFile;
using testing::TempDir;

// Only ever a key into FakeDownloader's map, so the signature's key must be exactly this text
// followed by ".sig".
constexpr const char* kAddress = "http://127.0.0.1:1/update/zindra";
// Used as the program's file name inside the temporary directory and as the request's
// programFileName.
constexpr const char* kProgram = "Zindra平刷后二直选单式";

// The least of an ELF file the updater looks at: its identification, then the rest.
std::string elfProgram(std::string_view rest) {
    // The explicit length makes the constructor take exactly these seven identification bytes.
    std::string bytes("\177ELF\x02\x01\x01", 7);
    // Zero padding to 16 bytes, so `rest` always begins at offset 16; for example, elfProgram("x")
    // is 17 bytes long.
    bytes.resize(16, '\0');
    return bytes.append(rest);
}

// A DOS header whose PE header's offset (at 0x3c) is `headerAt`, then, where it points, "PE\0\0"
// and the machine, then the rest.
std::string peProgram(std::string_view rest, std::uint16_t machine = 0x8664,
                      std::uint32_t headerAt = 0x40) {
    // With the default headerAt of 0x40, the signature lands at 0x40, the machine at 0x44–0x45 and
    // `rest` at 0x46; any other headerAt still appends the signature at 0x40.
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Little-endian write into 0x3c–0x3f; for example, 0x80 becomes the bytes 80 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[0x3c + i] = static_cast<char>(headerAt >> (8 * i));
    bytes.append("PE\0\0", 4);
    // The machine is written low byte first.
    bytes += static_cast<char>(machine & 0xff);
    bytes += static_cast<char>(machine >> 8);
    return bytes.append(rest);
}

std::string thisPlatformsProgram(std::string_view rest) {
    return thisUpdatePlatform() == UpdatePlatform::kWindows ? peProgram(rest) : elfProgram(rest);
}
std::string otherPlatformsProgram(std::string_view rest) {
    return thisUpdatePlatform() == UpdatePlatform::kWindows ? elfProgram(rest) : peProgram(rest);
}
// Must be constexpr, so thisUpdatePlatform() has to be usable in constant expressions.
constexpr UpdatePlatform kOtherPlatform = thisUpdatePlatform() == UpdatePlatform::kWindows
                                              ? UpdatePlatform::kLinux
                                              : UpdatePlatform::kWindows;

// The old and new programs differ only in their tail, and both pass this platform's header check.
const std::string kOldProgram = thisPlatformsProgram("echo old\n");
const std::string kNewProgram = thisPlatformsProgram("echo new\n");

// Records each call's maxBytes in `caps` in call order; a URL missing from `answers` yields HTTP
// 404 with no body.
class FakeDownloader final : public Downloader {
  public:
    std::map<std::string, DownloadResult> answers;
    std::vector<std::size_t> caps;

    DownloadResult download(const std::string& url, const DownloadLimits& limits,
                            const DownloadProgress&) override {
        caps.push_back(limits.maxBytes);
        const auto found = answers.find(url);
        if (found == answers.end()) return {DownloadStatus::kHttpStatus, 404, {}};
        return found->second;
    }
};

// Records every start request; `succeeds` decides what each one reports.
class FakeStarter final : public ProcessStarter {
  public:
    bool succeeds = true;
    std::vector<std::pair<std::string, std::vector<std::string>>> starts;

    bool startDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override {
        starts.emplace_back(program, arguments);
        return succeeds;
    }
};

class UpdaterJobTest : public ::testing::Test {
  public:
    // Mode 0750 gives expectProgramUnchanged a known mode to compare against. The default offer is
    // signed with key_ for this platform and version "1.5", which matches the offered version in
    // run(), so without changes the update succeeds.
    void SetUp() override {
        testing::writeTestFile(programPath(), kOldProgram);
#ifndef _WIN32
        ::chmod(programPath().c_str(), 0750);
#endif
        offer(kNewProgram, signedAs(key_, thisUpdatePlatform(), "1.5", kNewProgram));
    }

    std::string programPath() const { return dir_.file(kProgram); }

    // Replaces both answers, so an `arrange` step that calls this overrides what SetUp offered.
    void offer(const std::string& file, const std::string& signature) {
        downloader_.answers[kAddress] = {DownloadStatus::kOk, 200, file};
        downloader_.answers[std::string(kAddress) + ".sig"] = {DownloadStatus::kOk, 200, signature};
    }

    static std::string signedAs(const UpdatePrivateKey& key, UpdatePlatform platform,
                                const std::string& version, const std::string& bytes) {
        return signatureText({platform, *signUpdate(key, platform, version, bytes)});
    }

    UpdaterOutcome run(const std::string& directory,
                       std::chrono::milliseconds busyWait = kProgramBusyWait) {
        // Current version "1.41", offered version "1.5"; a signature made for any other version
        // must fail to verify.
        const UpdaterRequest request{"Zindra平刷后二直选单式", "1.41", "1.5", kAddress, kProgram};
        // The public key is derived from key_, so only signatures made with key_ verify.
        // `directory` is a parameter so a test can point the job at a missing directory.
        return runUpdater(request, directory, updatePublicKeyOf(key_), downloader_, starter_, {},
                          busyWait);
    }
    UpdaterOutcome run() { return run(dir_.text()); }

    // The single-entry check means any temporary file the updater writes must be removed again
    // when it refuses.
    void expectProgramUnchanged() {
        EXPECT_EQ(readTestFile(programPath()), kOldProgram);
#ifndef _WIN32
        EXPECT_EQ(testing::testFilePermissions(programPath()), 0750u);
#endif
        EXPECT_TRUE(starter_.starts.empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "nothing is left beside the program file";
    }

    TempDir dir_;
    UpdatePrivateKey key_ = generateUpdatePrivateKey();
    FakeDownloader downloader_;
    FakeStarter starter_;
};

TEST_F(UpdaterJobTest, ASignedUpdateReplacesTheProgramAndStartsIt) {
    const UpdaterOutcome outcome = run();
    EXPECT_TRUE(outcome.replaced);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(readTestFile(programPath()), kNewProgram);
#ifndef _WIN32
    EXPECT_EQ(testing::testFilePermissions(programPath()), 0750u);
#endif
    ASSERT_EQ(starter_.starts.size(), 1u);
    EXPECT_EQ(starter_.starts[0].first, programPath());
    EXPECT_TRUE(starter_.starts[0].second.empty());
    // The program is downloaded first, capped at 64 << 20 = 67,108,864 bytes, and the signature
    // second, capped at 1024 bytes.
    EXPECT_THAT(downloader_.caps, ::testing::ElementsAre(64u << 20, 1024u));
}

#ifndef _WIN32
// A file at 0640 comes out as 0740 (0640 | 0100): the owner's execute bit is added, and the group
// and other bits are kept.
TEST_F(UpdaterJobTest, TheOwnerCanAlwaysRunTheNewProgram) {
    ::chmod(programPath().c_str(), 0640);
    ASSERT_TRUE(run().replaced);
    EXPECT_EQ(testing::testFilePermissions(programPath()), 0740u);
}
#endif

// `arrange` gets the fixture, its downloader and key_ so it can replace the offered answers.
// `message` is the exact text the outcome must carry.
struct RefusalCase {
    const char* name;
    std::function<void(UpdaterJobTest&, FakeDownloader&, const UpdatePrivateKey&)> arrange;
    std::string message;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

class UpdaterRefusalTest : public UpdaterJobTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

// `arrange` runs after SetUp's offer, so each case only has to change what differs from the
// successful path.
TEST_P(UpdaterRefusalTest, LeavesTheProgramAsItWasAndSaysWhy) {
    GetParam().arrange(*this, downloader_, key_);
    const UpdaterOutcome outcome = run();
    EXPECT_FALSE(outcome.replaced);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.message, GetParam().message);
    expectProgramUnchanged();
}

// Shorthand for signing for this platform, used by most of the cases.
std::string signedAs(const UpdatePrivateKey& key, const std::string& version,
                     const std::string& bytes) {
    return UpdaterJobTest::signedAs(key, thisUpdatePlatform(), version, bytes);
}

// A failed download carries no body; `http` defaults to 0 for statuses that have no HTTP code.
DownloadResult failed(DownloadStatus status, long http = 0) { return {status, http, {}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRefusalTest,
    ::testing::Values(
        RefusalCase{"WrongKey",
                    [](auto& t, auto&, auto&) {
                        // Signed with a fresh key that does not match the public key run() passes
                        // in.
                        t.offer(kNewProgram,
                                signedAs(generateUpdatePrivateKey(), "1.5", kNewProgram));
                    },
                    "更新失败：签名无效"},
        RefusalCase{"SignedAsAnotherVersion",
                    [](auto& t, auto&, auto& key) {
                        // Valid key and bytes, but signed for version 1.4 while the request offers
                        // 1.5, so the version is part of what is signed.
                        t.offer(kNewProgram, signedAs(key, "1.4", kNewProgram));
                    },
                    "更新失败：签名无效"},
        RefusalCase{"FlippedByte",
                    [](auto& t, auto&, auto& key) {
                        std::string bytes = kNewProgram;
                        // Offset 12 lies in zero padding for both the ELF and the PE form, so the
                        // header check would still pass. Only the signature, which covers every
                        // byte, catches this change.
                        bytes[12] ^= 0x20;
                        t.offer(bytes, signedAs(key, "1.5", kNewProgram));
                    },
                    "更新失败：签名无效"},
        RefusalCase{"TruncatedFile",
                    [](auto& t, auto&, auto& key) {
                        // The first 10 bytes are delivered, but the signature covers the whole
                        // file.
                        t.offer(kNewProgram.substr(0, 10), signedAs(key, "1.5", kNewProgram));
                    },
                    "更新失败：签名无效"},
        RefusalCase{"SignedForTheOtherPlatform",
                    [](auto& t, auto&, auto& key) {
                        // Correct key, correct bytes and correct version; only the named platform
                        // differs, which yields its own message.
                        t.offer(kNewProgram,
                                UpdaterJobTest::signedAs(key, kOtherPlatform, "1.5", kNewProgram));
                    },
                    "更新失败：此更新属于另一平台"},
        // The platform is read before the signature is checked.
        RefusalCase{"ForTheOtherPlatformWithAWrongKey",
                    [](auto& t, auto&, auto&) {
                        t.offer(kNewProgram,
                                UpdaterJobTest::signedAs(generateUpdatePrivateKey(), kOtherPlatform,
                                                         "1.5", kNewProgram));
                    },
                    "更新失败：此更新属于另一平台"},
        // A program of the other platform signed, by mistake, as one of this platform.
        RefusalCase{"TheOtherPlatformsProgram",
                    [](auto& t, auto&, auto& key) {
                        const std::string other = otherPlatformsProgram("echo new\n");
                        t.offer(other, signedAs(key, "1.5", other));
                    },
                    "更新失败：更新文件不是本平台的程序"},
        RefusalCase{"NoProgramAtAll",
                    [](auto& t, auto&, auto& key) {
                        // A validly signed shell script fails on the program-kind check instead.
                        t.offer("#!/bin/sh\necho new\n",
                                signedAs(key, "1.5", "#!/bin/sh\necho new\n"));
                    },
                    "更新失败：更新文件不是本平台的程序"},
        // The signature is checked before the bytes are looked at.
        RefusalCase{"NoProgramWithAWrongKey",
                    [](auto& t, auto&, auto&) {
                        t.offer("#!/bin/sh\n",
                                signedAs(generateUpdatePrivateKey(), "1.5", "#!/bin/sh\n"));
                    },
                    "更新失败：签名无效"},
        // The form from before signatures named their platform: the digits alone.
        RefusalCase{"SignatureWithoutPlatform",
                    [](auto& t, auto&, auto& key) {
                        const std::string text = signedAs(key, "1.5", kNewProgram);
                        // Keeps everything after the first space, dropping the platform name from
                        // the front.
                        t.offer(kNewProgram, text.substr(text.find(' ') + 1));
                    },
                    "更新失败：签名格式无效"},
        RefusalCase{"MalformedSignature",
                    [](auto& t, auto&, auto&) { t.offer(kNewProgram, "not a signature\n"); },
                    "更新失败：签名格式无效"},
        RefusalCase{"NoSignature",
                    [](auto&, auto& d, auto&) { d.answers.erase(std::string(kAddress) + ".sig"); },
                    "更新失败：无法下载签名，服务器拒绝下载（HTTP 404）"},
        RefusalCase{"EmptyFile",
                    [](auto& t, auto&, auto& key) { t.offer("", signedAs(key, "1.5", "")); },
                    "更新失败：更新文件为空"},
        RefusalCase{
            "NoAnswer",
            [](auto&, auto& d, auto&) { d.answers[kAddress] = failed(DownloadStatus::kNoAnswer); },
            "更新失败：服务器没有应答"},
        RefusalCase{"BrokenOff",
                    [](auto&, auto& d, auto&) {
                        d.answers[kAddress] = failed(DownloadStatus::kTruncated, 200);
                    },
                    "更新失败：下载不完整"},
        RefusalCase{"TooLarge",
                    [](auto&, auto& d, auto&) {
                        d.answers[kAddress] = failed(DownloadStatus::kTooLarge, 200);
                    },
                    "更新失败：文件过大"},
        RefusalCase{
            "TimedOut",
            [](auto&, auto& d, auto&) { d.answers[kAddress] = failed(DownloadStatus::kTimedOut); },
            "更新失败：下载超时"},
        RefusalCase{"NotFound",
                    [](auto&, auto& d, auto&) {
                        d.answers[kAddress] = failed(DownloadStatus::kHttpStatus, 404);
                    },
                    "更新失败：服务器拒绝下载（HTTP 404）"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST_F(UpdaterJobTest, AnUnwritableDirectoryLeavesTheProgramAsItWas) {
    // Root ignores permission bits, so the directory would stay writable.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ::chmod(dir_.path().c_str(), 0555);
    const UpdaterOutcome outcome = run();
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_FALSE(outcome.replaced);
    EXPECT_EQ(outcome.message, kUpdaterNoPermission);
    expectProgramUnchanged();
}
#else
// Holds a file open as a running program's file is held: readable, not deletable.
class HeldOpen {
  public:
    // With FILE_SHARE_READ only, any other open for writing or deleting fails with a sharing
    // violation while the handle is held.
    explicit HeldOpen(const std::string& path)
        : handle_(::CreateFileW(testing::utf8Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Resets the handle, so a later release or the destructor does nothing a second time.
    void release() {
        if (held()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

TEST_F(UpdaterJobTest, AProgramFileInUseIsBusyAndKeepsItsBytes) {
    HeldOpen program(programPath());
    ASSERT_TRUE(program.held());
    // The atomic write reports the held target as busy rather than replacing it.
    EXPECT_EQ(writeFileAtomically(programPath(), kNewProgram, FileUse::kProgram),
              std::errc::device_or_resource_busy);
    program.release();
    expectProgramUnchanged();
}

TEST_F(UpdaterJobTest, AProgramFileInUseForTheWholeWaitLeavesTheProgramAsItWas) {
    HeldOpen program(programPath());
    ASSERT_TRUE(program.held());
    // A 600 ms wait keeps the test short, and the file stays held for all of it.
    const UpdaterOutcome outcome = run(dir_.text(), std::chrono::milliseconds(600));
    program.release();
    EXPECT_FALSE(outcome.replaced);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.message, kUpdaterProgramBusy);
    expectProgramUnchanged();
}

// The program that started the updater is still ending when the updater first tries.
TEST_F(UpdaterJobTest, AProgramFileReleasedDuringTheWaitIsReplaced) {
    HeldOpen program(programPath());
    ASSERT_TRUE(program.held());
    // Captures `program` by reference; the join below ends the thread before `program` is
    // destroyed.
    std::thread ending([&program] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        program.release();
    });
    // Uses the default kProgramBusyWait, so the test passes only if that wait outlasts the
    // one-second delay.
    const UpdaterOutcome outcome = run();
    ending.join();
    EXPECT_TRUE(outcome.replaced);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(readTestFile(programPath()), kNewProgram);
}
#endif

TEST_F(UpdaterJobTest, AMissingDirectoryIsAWriteFailure) {
    // The path "gone" does not exist. The message's detail after the prefix comes from the failed
    // write, so only its prefix is fixed.
    const UpdaterOutcome outcome = run(dir_.file("gone"));
    EXPECT_FALSE(outcome.replaced);
    EXPECT_THAT(outcome.message, ::testing::StartsWith("更新失败：无法写入程序文件（"));
    expectProgramUnchanged();
}

// The file is replaced before the start is tried, so a failed start leaves the new bytes in place.
TEST_F(UpdaterJobTest, ANewProgramThatDoesNotStartIsReported) {
    starter_.succeeds = false;
    const UpdaterOutcome outcome = run();
    EXPECT_TRUE(outcome.replaced);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.message, kUpdaterNotStarted);
    EXPECT_EQ(readTestFile(programPath()), kNewProgram);
}

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool accepted;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const ArgumentsCase& value, std::ostream* out) { *out << value.name; }

class UpdaterArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

// An accepted list maps by position onto title, version, offered version, address and file name.
TEST_P(UpdaterArgumentsTest, FiveArgumentsWithAPlainProgramName) {
    const auto request = parseUpdaterArguments(GetParam().arguments);
    ASSERT_EQ(request.has_value(), GetParam().accepted);
    if (!request) return;
    EXPECT_EQ(request->title, GetParam().arguments[0]);
    EXPECT_EQ(request->version, GetParam().arguments[1]);
    EXPECT_EQ(request->offeredVersion, GetParam().arguments[2]);
    EXPECT_EQ(request->updateAddress, GetParam().arguments[3]);
    EXPECT_EQ(request->programFileName, GetParam().arguments[4]);
}

// The file name must be a bare name. Empty, "." and "..", either kind of separator, a drive
// prefix, a colon stream or an embedded NUL are refused; spaces, non-ASCII text and ".exe" are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Lists, UpdaterArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"Five", {"t i", "1.41", "1.5", "http://h/u", "程序"}, true},
        ArgumentsCase{"Four", {"t", "1.41", "1.5", "http://h/u"}, false},
        ArgumentsCase{"Six", {"t", "1.41", "1.5", "http://h/u", "p", "x"}, false},
        ArgumentsCase{"EmptyName", {"t", "1.41", "1.5", "http://h/u", ""}, false},
        ArgumentsCase{"Dot", {"t", "1.41", "1.5", "http://h/u", "."}, false},
        ArgumentsCase{"DotDot", {"t", "1.41", "1.5", "http://h/u", ".."}, false},
        ArgumentsCase{"Path", {"t", "1.41", "1.5", "http://h/u", "../bin/p"}, false},
        ArgumentsCase{"Absolute", {"t", "1.41", "1.5", "http://h/u", "/bin/p"}, false},
        ArgumentsCase{"Backslash", {"t", "1.41", "1.5", "http://h/u", "..\\p.exe"}, false},
        ArgumentsCase{"Drive", {"t", "1.41", "1.5", "http://h/u", "C:p.exe"}, false},
        ArgumentsCase{"Stream", {"t", "1.41", "1.5", "http://h/u", "p.exe:x"}, false},
        ArgumentsCase{"Nul", {"t", "1.41", "1.5", "http://h/u", std::string("p\0q", 3)}, false},
        ArgumentsCase{"Exe", {"t", "1.41", "1.5", "http://h/u", "程序 1.exe"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgramKindCase {
    const char* name;
    UpdatePlatform platform;
    std::string bytes;
    bool isProgram;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const ProgramKindCase& value, std::ostream* out) { *out << value.name; }

class ProgramKindTest : public ::testing::TestWithParam<ProgramKindCase> {};

TEST_P(ProgramKindTest, KnowsAProgramOfThePlatform) {
    EXPECT_EQ(isProgramOf(GetParam().platform, GetParam().bytes), GetParam().isProgram);
}

constexpr UpdatePlatform kLinux = UpdatePlatform::kLinux;
constexpr UpdatePlatform kWindows = UpdatePlatform::kWindows;

// A PE file cut to its first n bytes.
std::string peCutTo(std::size_t n) { return peProgram("").substr(0, n); }

// On Linux, the four-byte ELF magic is enough, and three bytes are not. On Windows, the file needs
// "MZ", an in-range offset, "PE\0\0" there, and peProgram's default machine value; the I386 and
// Arm64 values are refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, ProgramKindTest,
    ::testing::Values(
        ProgramKindCase{"LinuxElf", kLinux, elfProgram("x"), true},
        ProgramKindCase{"LinuxBareMagic", kLinux, std::string("\177ELF"), true},
        ProgramKindCase{"LinuxPe", kLinux, peProgram("x"), false},
        ProgramKindCase{"LinuxScript", kLinux, "#!/bin/sh\n", false},
        ProgramKindCase{"LinuxCutMagic", kLinux, std::string("\177EL"), false},
        ProgramKindCase{"LinuxEmpty", kLinux, "", false},
        ProgramKindCase{"WindowsPe", kWindows, peProgram("x"), true},
        ProgramKindCase{"WindowsHeadersOnly", kWindows, peProgram(""), true},
        ProgramKindCase{"WindowsHeaderFarOn", kWindows,
                        peProgram("", 0x8664, 0x80).insert(0x40, 0x40, 'x'), true},
        ProgramKindCase{"WindowsElf", kWindows, elfProgram("x"), false},
        ProgramKindCase{"WindowsI386", kWindows, peProgram("x", 0x014c), false},
        ProgramKindCase{"WindowsArm64", kWindows, peProgram("x", 0xaa64), false},
        ProgramKindCase{"WindowsEmpty", kWindows, "", false},
        ProgramKindCase{"WindowsMzOnly", kWindows, "MZ", false},
        ProgramKindCase{"WindowsCutBeforeOffset", kWindows, peCutTo(0x3e), false},
        ProgramKindCase{"WindowsCutInSignature", kWindows, peCutTo(0x42), false},
        ProgramKindCase{"WindowsCutInMachine", kWindows, peCutTo(0x45), false},
        ProgramKindCase{"WindowsOffsetAtTheEnd", kWindows, peProgram("", 0x8664, 0x46), false},
        ProgramKindCase{"WindowsOffsetPastTheEnd", kWindows, peProgram("", 0x8664, 0x1000), false},
        ProgramKindCase{"WindowsOffsetFarPastTheEnd", kWindows, peProgram("", 0x8664, 0xfffffffe),
                        false},
        ProgramKindCase{"WindowsNoPeSignature", kWindows,
                        peProgram("x").replace(0x40, 4, std::string("PE\0\1", 4)), false},
        ProgramKindCase{"WindowsNoMz", kWindows, peProgram("x").replace(0, 2, "ZM"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sscplan
