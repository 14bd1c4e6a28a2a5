/*
 * Drives UpdateCheck::checkUpdate with RecordingPorts. That fake answers the confirm prompt with
 * Ok or Cancel and records prompts, written files, started programs, the exit code and a journal
 * of calls in order. checkUpdate returns whether start-up goes on. It is true when the offer needs
 * no prompt or when an accepted offer can only be announced, and false once the user declines or
 * the self-update path is taken. On self-update the journal runs: close the loading window, run
 * pending events, confirm, write the updater image, start it with five arguments, end with 0.
 */
#include "update/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/fakes/update_ports.h"
#include "update/version_number.h"

namespace sscplan {
namespace {

using ::testing::ElementsAre;
using testing::RecordingPorts;

// The ports only record this path; nothing is written at it on disk.
constexpr const char* kUpdaterPath = "/opt/zindra/更新器";
// The program file the updater replaces: Windows runs a program by its ".exe".
#ifdef _WIN32
constexpr const char* kProgramSuffix = ".exe";
#else
constexpr const char* kProgramSuffix = "";
#endif
// The bytes the updater file must hold; the tests only compare them.
const std::vector<std::uint8_t> kImage = {0x7f, 'E', 'L', 'F', 0x00, 0x01};

std::string imageText() { return std::string(kImage.begin(), kImage.end()); }

class UpdateCheckTest : public ::testing::Test {
  protected:
    // thisEdition supplies the title, the file stem and our version, 1.41, which the expectations
    // use.
    UpdateCheckTest() : edition_(thisEdition()) {}

    bool check(const std::string& offered, const std::string& address = "http://127.0.0.1/u",
               UpdateDelivery delivery = UpdateDelivery::kSelfUpdate) {
        // Each check builds a new UpdateCheck. One RecordingPorts object fills all six port roles,
        // so the journal shows their calls in a single order.
        UpdateCheck updateCheck(edition_, kUpdaterPath, kImage,
                                {ports_, ports_, ports_, ports_, ports_, ports_}, delivery);
        return updateCheck.checkUpdate(offered, address);
    }

    EditionInfo edition_;
    // Answers Ok unless a test sets another answer.
    RecordingPorts ports_{testing::Answer::Ok};
};

struct VersionCase {
    const char* name;
    const char* offered;
    bool prompts;
};

// The case's name in test listings, which stay the same from run to run.
void PrintTo(const VersionCase& value, std::ostream* out) { *out << value.name; }

class VersionComparisonTest : public UpdateCheckTest,
                              public ::testing::WithParamInterface<VersionCase> {};

// The edition's own version is 1.41; the user declines, so a prompt ends start-up.
TEST_P(VersionComparisonTest, PromptsOnlyForAHigherNumber) {
    const VersionCase& c = GetParam();
    // With Cancel, a prompt ends start-up, so the return value alone shows whether a prompt came.
    ports_.answer = testing::Answer::Cancel;
    const bool goesOn = check(c.offered);
    EXPECT_EQ(goesOn, !c.prompts);
    if (c.prompts) {
        // The prompt joins the title text and the offered text exactly as received.
        EXPECT_THAT(ports_.prompts, ElementsAre("Zindra平刷后二直选单式已经更新至" +
                                                std::string(c.offered) + "\r\n点击确定立即更新"));
        EXPECT_THAT(ports_.journal,
                    ElementsAre("close loading window", "run pending events", "confirm"));
    } else {
        EXPECT_THAT(ports_.journal, ::testing::IsEmpty());
    }
}

// The versions compare as whole numbers. 1.100 reads as 1.1, below 1.41, and 1.410 equals 1.41.
// Empty or non-numeric text reads as 0, below ours. Full-width digits are read, so １．５ counts as
// 1.5.
INSTANTIATE_TEST_SUITE_P(AgainstOurs, VersionComparisonTest,
                         ::testing::Values(VersionCase{"Equal", "1.41", false},
                                           VersionCase{"Higher", "1.5", true},
                                           VersionCase{"NumericNotPerComponent", "1.100", false},
                                           VersionCase{"TrailingZero", "1.410", false},
                                           VersionCase{"Empty", "", false},
                                           VersionCase{"NoNumber", "最新版", false},
                                           VersionCase{"FullWidth", "１．５", true},
                                           VersionCase{"LowerMajor", "0.99", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, CancelStartsNothingAndWritesNothing) {
    ports_.answer = testing::Answer::Cancel;
    EXPECT_FALSE(check("1.5"));
    EXPECT_TRUE(ports_.files.empty());
    EXPECT_TRUE(ports_.starts.empty());
    // No exit code means the program was not told to end.
    EXPECT_FALSE(ports_.exitCode.has_value());
}

TEST_F(UpdateCheckTest, OkWritesTheUpdaterStartsItWithFiveArgumentsAndEnds) {
    // Ok takes the self-update path, and the call returns false because the program ends.
    EXPECT_FALSE(check("1.5", "http://127.0.0.1:8080/更新/zindra"));
    EXPECT_EQ(ports_.files.at(kUpdaterPath), imageText());
    EXPECT_TRUE(ports_.executable.at(kUpdaterPath));
    ASSERT_EQ(ports_.starts.size(), 1u);
    EXPECT_EQ(ports_.starts[0].program, kUpdaterPath);
    // The five arguments are the edition title, our version, the offered text, the address, and
    // the program's file name, which is the file stem plus ".exe" on Windows.
    EXPECT_THAT(
        ports_.starts[0].arguments,
        ElementsAre("Zindra平刷后二直选单式", "1.41", "1.5", "http://127.0.0.1:8080/更新/zindra",
                    std::string("Zindra平刷后二直选单式") + kProgramSuffix));
    EXPECT_EQ(ports_.exitCode, 0);
    EXPECT_THAT(ports_.journal, ElementsAre("close loading window", "run pending events", "confirm",
                                            std::string("write ") + kUpdaterPath,
                                            std::string("start ") + kUpdaterPath, "end 0"));
}

// A file of the updater's name may be a stale updater that trusts an older key.
TEST_F(UpdateCheckTest, AnExistingUpdaterFileIsRewrittenBeforeItStarts) {
    ports_.files[kUpdaterPath] = "an older updater";
    EXPECT_FALSE(check("1.5"));
    EXPECT_EQ(ports_.files.at(kUpdaterPath), imageText());
    EXPECT_TRUE(ports_.executable.at(kUpdaterPath));
    ASSERT_EQ(ports_.starts.size(), 1u);
    EXPECT_EQ(ports_.exitCode, 0);
    // The journal matches the one with no file there, so nothing looks at the old file before the
    // write.
    EXPECT_THAT(ports_.journal, ElementsAre("close loading window", "run pending events", "confirm",
                                            std::string("write ") + kUpdaterPath,
                                            std::string("start ") + kUpdaterPath, "end 0"));
}

TEST_F(UpdateCheckTest, AFailedWriteStartsNothingAndStillEnds) {
    // With or without a stale file, a failed write skips the start but still ends with 0, so
    // start-up never goes on after a confirmed update.
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "over a stale updater" : "no updater before");
        // ports_ is reset each round so that the journal holds only this round's calls.
        ports_ = RecordingPorts{testing::Answer::Ok};
        ports_.writesFail = true;
        if (stale) ports_.files[kUpdaterPath] = "an older updater";
        EXPECT_FALSE(check("1.5"));
        EXPECT_TRUE(ports_.starts.empty());
        EXPECT_EQ(ports_.exitCode, 0);
        EXPECT_THAT(ports_.journal,
                    ElementsAre("close loading window", "run pending events", "confirm",
                                std::string("write ") + kUpdaterPath, "end 0"));
    }
}

// The offered version and the address reach the updater exactly as received, spaces and all.
TEST_F(UpdateCheckTest, ArgumentsPassAsReceived) {
    // The leading blank and the suffix of the version, and the blank in the address, all survive.
    EXPECT_FALSE(check(" 1.5beta", "http://127.0.0.1/a b"));
    ASSERT_EQ(ports_.starts.size(), 1u);
    EXPECT_THAT(ports_.starts[0].arguments,
                ElementsAre(edition_.title, "1.41", " 1.5beta", "http://127.0.0.1/a b",
                            edition_.fileStem + kProgramSuffix));
}

// A package-managed installation leaves its files to the package manager, a release without
// an update key to the user: accepting the offer only says so, and start-up goes on with
// this version. Declining still ends start-up.
TEST_F(UpdateCheckTest, WithoutSelfUpdateAcceptingInformsWritesNothingAndGoesOn) {
    const std::pair<UpdateDelivery, std::string> cases[] = {
        {UpdateDelivery::kPackageManager, kPackageManagerNotice},
        {UpdateDelivery::kByHand, kByHandNotice}};
    for (const auto& [delivery, notice] : cases) {
        SCOPED_TRACE(notice);
        ports_ = RecordingPorts{testing::Answer::Ok};
        // Accepting returns true: start-up goes on after a single inform call that carries the
        // notice.
        EXPECT_TRUE(check("1.5", "http://127.0.0.1/u", delivery));
        EXPECT_TRUE(ports_.files.empty());
        EXPECT_TRUE(ports_.starts.empty());
        EXPECT_FALSE(ports_.exitCode.has_value());
        EXPECT_THAT(ports_.journal, ElementsAre("close loading window", "run pending events",
                                                "confirm", "inform " + notice));

        ports_ = RecordingPorts{testing::Answer::Cancel};
        // Declining still returns false, although nothing would have been installed.
        EXPECT_FALSE(check("1.5", "http://127.0.0.1/u", delivery));
        EXPECT_TRUE(ports_.files.empty());
        EXPECT_TRUE(ports_.starts.empty());
        EXPECT_THAT(ports_.journal,
                    ElementsAre("close loading window", "run pending events", "confirm"));
    }
}

struct NumberCase {
    const char* text;
    float value;
};

// The case's text in test listings, which stay the same from run to run.
void PrintTo(const NumberCase& value, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(value.text));
}

class VersionNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(VersionNumberTest, ReadsTheLeadingDecimalNumber) {
    // EXPECT_EQ on floats, so the parse must give the very float that the literal gives.
    EXPECT_EQ(versionNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Leading blanks and a sign are read, and reading stops at the first character that cannot
// continue a number. So 1.5.2 gives 1.5 and 1e1x gives 10, while an exponent with no digits is
// dropped (2e gives 2). Hex, inf, nan and a leading letter all give 0.
INSTANTIATE_TEST_SUITE_P(Texts, VersionNumberTest,
                         ::testing::Values(NumberCase{"1.41", 1.41f}, NumberCase{"1.410", 1.41f},
                                           NumberCase{"1.100", 1.1f}, NumberCase{"  2.5", 2.5f},
                                           NumberCase{"+3", 3.0f}, NumberCase{"-1.5", -1.5f},
                                           NumberCase{".5", 0.5f}, NumberCase{"7.", 7.0f},
                                           NumberCase{"1.5.2", 1.5f}, NumberCase{"1e1x", 10.0f},
                                           NumberCase{"2e", 2.0f}, NumberCase{"１．５", 1.5f},
                                           NumberCase{"", 0.0f}, NumberCase{".", 0.0f},
                                           NumberCase{"v1.5", 0.0f}, NumberCase{"inf", 0.0f},
                                           NumberCase{"nan", 0.0f}, NumberCase{"0x10", 0.0f}));

}  // namespace
}  // namespace sscplan
