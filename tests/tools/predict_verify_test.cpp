/*
 * Runs the sscplan predict and verify commands in process through runSscplan and compares status,
 * stdout and stderr byte for byte. Predict prints one NAME<TAB>[prediction] line for each plan of
 * a spec, in the spec's order, and a given seed always gives the same lines. Verify prints
 * NAME<TAB>1 for a hit or NAME<TAB>0 for a miss for each plan. One test feeds a printed single-bet
 * prediction back into verify, so that the two commands are checked against each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/cli_run.h"

namespace sscplan::cli {
namespace {

// One predict run: the SPEC and SEED arguments and the whole stdout expected.
struct PredictCase {
    const char* spec;
    const char* seed;
    const char* out;
};

// Seeded outputs of the plan kinds: with seed 1 the generator's first output is 41.
TEST(PredictCommand, PrintsEachPlansSeededPredictionInOrder) {
    // Spec parts may be split by blanks or by CRLF, and a seed may carry a plus sign. In the last
    // case "后二单式" has no count and names no plan, so it prints no line while the parts around it
    // still do.
    const PredictCase cases[] = {
        {"前三组六复式", "1", "前三组六复式\t[01245789]\n"},
        {"五星独胆", "1", "五星独胆\t[1]\n"},
        {"后二单式5注", "1", "后二单式5注\t[00 34 41 67 69 ]\n"},
        {"后二复式5*5注", "1", "后二复式5*5注\t[01479,12458]\n"},
        {"后一三码", "16", "后一三码\t[234]\n"},
        {"后一单双 后一大小\r\n五星和值单双", "+1",
         "后一单双\t[双]\n后一大小\t[大]\n五星和值单双\t[双]\n"},
        {"五星独胆 后二单式 前中后组三复式", "1", "五星独胆\t[1]\n前中后组三复式\t[01245789]\n"},
    };
    for (const PredictCase& c : cases) {
        const CliRun run = runSscplan({"predict", c.spec, c.seed});
        // The spec is streamed into every failure so that a failing case can be told apart from
        // the others.
        EXPECT_EQ(run.status, kOk) << c.spec;
        EXPECT_EQ(run.out, c.out) << c.spec;
        EXPECT_EQ(run.err, "") << c.spec;
    }
}

// A negative seed is accepted. Running it again repeats the output, while the next seed up changes
// it.
TEST(PredictCommand, GivesTheSamePredictionForTheSameSeedOnly) {
    const std::string first = runSscplan({"predict", "后二单式25-70注", "-123456"}).out;
    EXPECT_EQ(runSscplan({"predict", "后二单式25-70注", "-123456"}).out, first);
    EXPECT_NE(runSscplan({"predict", "后二单式25-70注", "-123457"}).out, first);
}

// The numbers between the brackets of one single-bet line, each checked to be two digits
// followed by one blank.
std::vector<std::string> singleBetNumbers(const std::string& line, const std::string& name) {
    const std::string head = name + "\t[";
    EXPECT_TRUE(line.starts_with(head)) << line;
    EXPECT_TRUE(line.ends_with("]")) << line;
    // Drops the head and the closing bracket. What is left is groups of "NN ", so every three
    // bytes are one number, and an empty body gives no numbers.
    const std::string body = line.substr(head.size(), line.size() - head.size() - 1);
    std::vector<std::string> numbers;
    // Steps three bytes at a time. A short last piece is caught by the size check rather than read
    // past the end.
    for (std::size_t p = 0; p < body.size(); p += 3) {
        const std::string piece = body.substr(p, 3);
        EXPECT_EQ(piece.size(), 3u) << body;
        EXPECT_TRUE(piece.size() == 3 && std::isdigit(static_cast<unsigned char>(piece[0])) &&
                    std::isdigit(static_cast<unsigned char>(piece[1])) && piece[2] == ' ')
            << "'" << piece << "' in " << body;
        // Only the two digits are kept, without the blank, so callers compare plain two-digit
        // strings.
        numbers.push_back(piece.substr(0, 2));
    }
    return numbers;
}

// With seed 1 the range spec 25-70 gives 25 numbers. A second plan is added to show that the lines
// come one per plan, in spec order.
TEST(PredictCommand, SingleBetsOfTheEditionAreTwentyFiveAscendingDistinctNumbers) {
    const CliRun run = runSscplan({"predict", "后二单式25-70注 五星独胆", "1"});
    ASSERT_EQ(run.status, kOk) << run.err;
    std::istringstream lines(run.out);
    std::string single;
    std::string digit;
    ASSERT_TRUE(std::getline(lines, single));
    ASSERT_TRUE(std::getline(lines, digit));
    EXPECT_EQ(digit, "五星独胆\t[1]");
    EXPECT_FALSE(std::getline(lines, digit)) << "one line per plan";

    const std::vector<std::string> numbers = singleBetNumbers(single, "后二单式25-70注");
    EXPECT_EQ(numbers.size(), 25u);
    // String order is numeric order here, because every number is two zero-padded digits.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // A set of the numbers is as large as the list only when no number repeats.
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size());

    // The prediction printed is the one the plan judges: every number hits as the last
    // two digits, a number left out misses.
    const std::string prediction = single.substr(single.find('[') + 1);
    // Strips only the closing bracket, so bets keeps the blank after its last number, the same
    // form the verify cases pass ("03 17 42 ").
    const std::string bets = prediction.substr(0, prediction.size() - 1);
    std::string absent;
    // Finds the smallest two-digit number not predicted. With 25 of the 100 taken, one always
    // exists.
    for (int n = 0; n < 100 && absent.empty(); ++n) {
        // Zero-pads below 10 so that 7 becomes "07", matching the printed form.
        std::string two = n < 10 ? "0" : "";
        two += std::to_string(n);
        if (std::find(numbers.begin(), numbers.end(), two) == numbers.end()) absent = two;
    }
    // "123" plus a predicted pair makes five draw digits whose last two are that pair; for
    // example, 00 gives 12300.
    EXPECT_EQ(runSscplan({"verify", "后二单式25-70注", bets, "123" + numbers.front()}).out,
              "后二单式25-70注\t1\n");
    EXPECT_EQ(runSscplan({"verify", "后二单式25-70注", bets, "123" + numbers.back()}).out,
              "后二单式25-70注\t1\n");
    EXPECT_EQ(runSscplan({"verify", "后二单式25-70注", bets, "123" + absent}).out,
              "后二单式25-70注\t0\n");
}

// One verify run: SPEC, the PREDICTION as printed between the brackets, the five DIGITS of a draw,
// and the whole stdout expected.
struct VerifyCase {
    const char* spec;
    const char* prediction;
    const char* digits;
    const char* out;
};

// The table pins the rules down by example. 五星独胆 hits on its digit in any position (77123, 12347).
// 前三组六复式 misses on a repeated digit (11289) or on a digit outside the prediction (12389). A
// trailing blank after 单 is accepted. A two-plan spec judges the one prediction against each plan
// in turn.
TEST(VerifyCommand, PrintsOneForAHitAndZeroForAMissPerPlan) {
    const VerifyCase cases[] = {
        {"五星独胆", "7", "77123", "五星独胆\t1\n"},
        {"五星独胆", "7", "12345", "五星独胆\t0\n"},
        {"五星独胆", "7", "12347", "五星独胆\t1\n"},
        {"前三组六复式", "01245789", "12489", "前三组六复式\t1\n"},
        {"前三组六复式", "01245789", "11289", "前三组六复式\t0\n"},
        {"前三组六复式", "01245789", "12389", "前三组六复式\t0\n"},
        {"后二单式3注", "03 17 42 ", "12303", "后二单式3注\t1\n"},
        {"后二单式3注", "03 17 42 ", "12330", "后二单式3注\t0\n"},
        {"五星和值大小", "小", "99400", "五星和值大小\t1\n"},
        {"五星和值大小", "小", "99500", "五星和值大小\t0\n"},
        {"后一单双", "单 ", "12345", "后一单双\t0\n"},
        {"五星独胆 后一单双", "双", "12344", "五星独胆\t0\n后一单双\t1\n"},
        {"前中后组三复式", "01245789", "34049", "前中后组三复式\t1\n"},
        {"前中后组三复式", "01245789", "12345", "前中后组三复式\t0\n"},
    };
    for (const VerifyCase& c : cases) {
        const CliRun run = runSscplan({"verify", c.spec, c.prediction, c.digits});
        EXPECT_EQ(run.status, kOk) << c.spec << " " << c.digits;
        EXPECT_EQ(run.out, c.out) << c.spec << " " << c.digits;
        EXPECT_EQ(run.err, "") << c.spec << " " << c.digits;
    }
}

}  // namespace
}  // namespace sscplan::cli
