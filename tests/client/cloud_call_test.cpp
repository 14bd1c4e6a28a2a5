/*
 * Tests CloudCall, the two-post exchange behind each server function call, by driving it over a
 * scripted transport and a clock that stands still. Each call first posts a token request, then
 * posts the enciphered request under DATA= and reads the reply; the scripted answers play the
 * server's side in that order, and the recorded posts show what was sent. Fixed uptime and seconds
 * make the random number, and with it every key, the same on each run, so cipher text can be
 * compared with precomputed strings. The codec helpers, the random number, synthesized failure
 * replies and table-text extraction are also checked on their own.
 */
#include "client/cloud_call.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "wire/protocol.h"

namespace sscplan {
namespace {

// Expected values below were computed outside this program, by a twenty-line RC4 and
// envelope written in Python (RC4 checked against the "Key"/"Plaintext" vector,
// urllib.parse.quote(text, safe='') for the escaping, upper-case hex), for the fixed key,
// the factor 7919, rand 589 (response key "4664291") and the call token below.
constexpr const char* kToken = "tk-5Z9q";
// The token reply's data field. A call that reads it goes on to encipher its request under kToken,
// which is what sentRequest and kInitPayload both rely on.
constexpr const char* kTokenData = "FF5F80315CEBC3";
// Escaped request text of the init call for appid 1001 and rand 589. The codec test enciphers it
// straight to kInitPayload, and the init call test expects the client to build the same body by
// itself.
constexpr const char* kEscapedInitRequest =
    "%7B%22rand%22%3A%22589%22%2C%22funname%22%3A%22init%22%2C%22appid%22%3A%221001%22%2C"
    "%22param%22%3A%5B%5D%7D";
// Expected cipher of kEscapedInitRequest under kToken, without the DATA= prefix.
constexpr const char* kInitPayload =
    "51BC4801A1A979E172BA251AC9684FA069274B62A707D84927A21CC931CA88740792F99A9AF69D28DD8AD24F"
    "13082F0BA91891A032C361468B4454614236F9C121C5207862EF4DC8803E9A8DF11072BEC87372508CF49CBF"
    "E4B4286D5E19033459E8EC4E81D3205B1F3A6B0B88DE1FDC36663DBA7A8D6D9272CC542F7E59AC22DA5815AD"
    "05B091AEA13D1BBF69FBB8EC4883B084416F0FE50219A7DF28CA6EE3A95F497F823DDCC6F9EC593020003E7E"
    "C450325F38FA91A9116083CE238214112C506C644101FC7EC63DDBC9A849DB44E730C0F03BF1";
// Plain reply data with a non-ASCII value, so the decipher path is also checked for keeping
// multi-byte UTF-8 intact.
constexpr const char* kInitData = R"({"drawurl":"http://127.0.0.1/d","version":"1.5","seo":"注"})";
// kInitData enciphered for rand 589; deciphering it needs the response key 4664291.
constexpr const char* kInitReplyData =
    "CF00E8323296F0728ADAF7E3AEBDBA110EA5FFFE46EDEE07CD2B2FD155E4293016EB483346986533494C30D4"
    "47B710065F6C5182C9AE1E9516016BD8A978892B5B9AE9415B89F6510A49036BF80EB99E8279E9520385D98D"
    "CA46B96EBC389FA2D903EF9801E0DA2DA177B30F4B67DA32941F475EA55B9369";

// Uptime 589 ms plus these seconds end in 0589.
constexpr std::int64_t kUnixSeconds = 1700000000;
// Port 1 on loopback is never contacted, because the scripted transport does not connect; the URL
// is only compared with the recorded posts.
constexpr const char* kEndpoint = "http://127.0.0.1:1/appinit.php";

// Answers posts from a script, in order; an exhausted script answers nothing.
class ScriptedTransport final : public HttpTransport {
  public:
    // Copies the script into a deque so that post can take answers from the front in order.
    explicit ScriptedTransport(std::vector<std::string> answers)
        : answers_(answers.begin(), answers.end()) {}
    // Records each post before answering, so a test can count attempts even after the script has
    // run out.
    std::string post(const std::string& url, const std::string& body) override {
        posts.emplace_back(url, body);
        // An empty answer is how the failure rows below model no answer, which surfaces as
        // 服务器访问失败!.
        if (answers_.empty()) return {};
        std::string answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    // GET answers echo the URL behind a tag, so a test can tell which transport method CloudCall
    // used.
    std::string get(const std::string& url) override { return "GET " + url; }
    std::string plainGet(const std::string& url) override { return "PLAIN " + url; }

    std::vector<std::pair<std::string, std::string>> posts;

  private:
    std::deque<std::string> answers_;
};

// Token reply in the server's shape: errcode "0" and the enciphered token as data.
std::string tokenReply() {
    return std::string(R"({"errcode":"0","msg":"","data":")") + kTokenData + "\"}";
}

// Wraps data as a JSON string; dump() escapes quotes and backslashes, so any text, whether valid
// cipher or not, reaches the client as given.
std::string dataReply(const std::string& data) {
    return R"({"errcode":"0","msg":"ok","data":)" + JsonValue(data).dump() + "}";
}

// The request JSON a call body carries, deciphered with the codec's own reverse direction.
JsonValue sentRequest(const std::string& body) {
    // Undoes the body in the client's order of steps: strip DATA=, decipher with kToken,
    // percent-decode, parse. EXPECT is used rather than ASSERT because gtest's ASSERT cannot sit
    // in a function that returns a value; a bad body therefore shows up as failed checks in the
    // calling test.
    const std::string prefix = "DATA=";
    EXPECT_EQ(body.substr(0, prefix.size()), prefix);
    std::string escaped;
    std::string request;
    EXPECT_TRUE(protocol::decodePayload(body.substr(prefix.size()), kToken, escaped));
    EXPECT_TRUE(protocol::percentDecode(escaped, request));
    return JsonValue::parse(request, nullptr, false);
}

class CloudCallTest : public ::testing::Test {
  protected:
    // Assigns over the existing transport instead of making a new one, so cloud goes on using the
    // same object; the assignment also empties posts, so each script starts a fresh count.
    void script(std::vector<std::string> answers) { transport = ScriptedTransport(answers); }

    // Declared before cloud because members are built in declaration order and cloud is
    // constructed from transport and clock.
    ScriptedTransport transport{{}};
    FixedClock clock{589, kUnixSeconds};
    CloudCall cloud{transport, clock};
    JsonReply reply;

    // appid 1001, not the client tests' kAppId, is what kEscapedInitRequest and the appid checks
    // expect.
    void SetUp() override { cloud.setEndpoint(kEndpoint, 1001); }
};

TEST(CloudCallCodec, EnvelopeMatchesAnIndependentImplementation) {
    EXPECT_EQ(CloudCall::encodePayload(kEscapedInitRequest, kToken), kInitPayload);
    EXPECT_EQ(CloudCall::decodeData(kInitReplyData, 589), kInitData);
    // 589 × 7919 = 4664291, written out in decimal.
    EXPECT_EQ(CloudCall::responseKey(589), "4664291");
    EXPECT_EQ(CloudCall::bytesToHex(std::string("\x0a\xff", 2)), "0AFF");
    // Hex parsing takes either letter case, while bytesToHex writes upper case.
    EXPECT_EQ(CloudCall::hexToBytes("0aff"), CloudCall::hexToBytes("0AFF"));
}

TEST_F(CloudCallTest, InitCallSendsTheExactEnvelopeAndReadsItsData) {
    // Two answers for the two posts of one call: the token reply first, then the data reply.
    script({tokenReply(), dataReply(kInitReplyData)});
    ASSERT_TRUE(cloud.callFunction(reply, "init"));
    ASSERT_EQ(transport.posts.size(), 2u);
    EXPECT_EQ(transport.posts[0].first, kEndpoint);
    // The token request carries only the frozen Unix seconds.
    EXPECT_EQ(transport.posts[0].second, "DATA=GETRAND?1700000000");
    EXPECT_EQ(transport.posts[1].first, kEndpoint);
    EXPECT_EQ(transport.posts[1].second, std::string("DATA=") + kInitPayload);
    EXPECT_EQ(reply.get("drawurl"), "http://127.0.0.1/d");
    EXPECT_EQ(reply.get("seo"), "注");
    // reply holds the deciphered data object rather than the outer envelope, so the envelope's
    // errcode is not in it.
    EXPECT_EQ(reply.get("errcode"), "");
}

TEST_F(CloudCallTest, RequestMembersAndParameterLists) {
    struct Row {
        CloudCall::CallParams params;
        std::vector<std::string> sent;
    };
    // The second row shows the list is cut at the first empty parameter, so "c" after it is never
    // sent. The third row shows that spaces, %, &, = and non-ASCII text survive escaping and
    // enciphering.
    const Row rows[] = {
        {{}, {}},
        {{"a", "", "c"}, {"a"}},
        {{"tok", "50", "注 %&=", "d", "e"}, {"tok", "50", "注 %&=", "d", "e"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sent.size());
        script({tokenReply(), R"({"errcode":"0","msg":"","data":""})"});
        ASSERT_TRUE(cloud.callFunction(reply, "select_draw", row.params));
        ASSERT_EQ(transport.posts.size(), 2u);
        const JsonValue request = sentRequest(transport.posts[1].second);
        ASSERT_TRUE(request.is_object());
        std::vector<std::string> keys;
        for (const auto& member : request.items()) keys.push_back(member.key());
        // Pins the order of the request members, not only which members are present.
        EXPECT_EQ(keys, (std::vector<std::string>{"rand", "funname", "appid", "param"}));
        EXPECT_EQ(request["rand"], "589");
        EXPECT_EQ(request["funname"], "select_draw");
        EXPECT_EQ(request["appid"], "1001");
        EXPECT_EQ(request["param"], JsonValue(row.sent));
    }
}

// With empty data there is nothing to decipher or parse, so both modes succeed and keep the whole
// reply; a numeric errcode 0 reads back as the string "0".
TEST_F(CloudCallTest, EmptyDataKeepsTheWholeReplyInEveryMode) {
    for (const auto mode : {CloudCall::DataMode::kDecode, CloudCall::DataMode::kPlain}) {
        SCOPED_TRACE(mode == CloudCall::DataMode::kPlain ? "plain data" : "deciphered data");
        script({tokenReply(), R"({"errcode":0,"msg":"空","data":""})"});
        ASSERT_TRUE(cloud.callForData(reply, "init", {}, mode));
        EXPECT_EQ(reply.errcode(), "0");
        EXPECT_EQ(reply.msg(), "空");
    }
}

TEST_F(CloudCallTest, CallGivesTheAnswerTextAndTheRandomNumber) {
    const std::string answer = R"({"errcode":"0","msg":"","data":"x"})";
    script({tokenReply(), answer});
    std::string text;
    std::int32_t rand = -1;
    // call hands back the raw answer text and the random number it used, 589 from the frozen
    // clock, and fills reply from the whole answer rather than from its data.
    ASSERT_TRUE(cloud.call(text, "select_draw", {"t", "50"}, rand, reply));
    EXPECT_EQ(text, answer);
    EXPECT_EQ(rand, 589);
    EXPECT_EQ(reply.get("data"), "x");
}

// kPlain parses the data string as JSON without deciphering it, and the "| |" text inside passes
// through unchanged.
TEST_F(CloudCallTest, PlainDataIsParsedAsItIs) {
    script({tokenReply(), dataReply(R"({"data":"a| |b"})")});
    ASSERT_TRUE(cloud.callForData(reply, "f", {}, CloudCall::DataMode::kPlain));
    EXPECT_EQ(reply.get("data"), "a| |b");
}

TEST(CloudCallRand, LastFourDigitsOfTheUnwrappedSum) {
    struct Row {
        std::uint32_t uptime;
        std::int64_t seconds;
        std::int32_t rand;
    };
    // 589 + 1700000000 = 1700000589 keeps 0589, which is 589. 4294967295 + 1700000000 = 5994967295
    // keeps 7295, which shows the sum is not wrapped at 32 bits.
    const Row rows[] = {{589, 1700000000, 589},
                        {0, 0, 0},
                        {7, 0, 7},
                        {4294967295u, 1700000000, 7295},
                        {9999, 1700000000, 9999}};
    // No answers are scripted, because these rows exercise only makeRand and unixTime.
    ScriptedTransport transport({});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rand);
        FixedClock clock(row.uptime, row.seconds);
        CloudCall cloud(transport, clock);
        EXPECT_EQ(cloud.makeRand(), row.rand);
        EXPECT_EQ(cloud.unixTime(), std::to_string(row.seconds));
    }
}

TEST_F(CloudCallTest, FailuresLeaveTheReplyTheCallerReports) {
    // Enciphered with the reply key for rand 589, so it deciphers cleanly but to bytes that are
    // not UTF-8. This keeps the UTF-8 check apart from the cipher check.
    const std::string notUtf8Data = protocol::encodeReplyData("{\"a\":\"\xff\xfe\"}", 589);
    // 8 MiB of text; the reply built from it never closes its string or object.
    const std::string hugeText(8 * 1024 * 1024, 'x');
    struct Row {
        const char* name;
        std::vector<std::string> answers;
        CloudCall::DataMode mode;
        const char* errcode;
        const char* msg;
        std::size_t posts;
    };
    // Each row sets the message by outcome. No answer gives 服务器访问失败!, unparsable or non-object
    // text gives 服务器访问错误!, a refusal passes the server's own errcode and msg through, and a
    // failure reading the data gives 服务器访问错误!2. A reply without errcode also fails, keeping an
    // empty errcode, and so does a token that deciphers empty. A token-stage failure stops after
    // one post.
    const std::vector<Row> rows = {
        {"token: no answer", {""}, CloudCall::DataMode::kDecode, "9999", "服务器访问失败!", 1},
        {"token: not JSON",
         {"<html>404</html>"},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         1},
        {"token: JSON but no object",
         {"[\"0\"]"},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         1},
        {"token: refused",
         {R"({"errcode":"7","msg":"拒绝"})"},
         CloudCall::DataMode::kDecode,
         "7",
         "拒绝",
         1},
        {"token: deciphers empty",
         {R"({"errcode":"0","msg":"","data":""})"},
         CloudCall::DataMode::kDecode,
         "0",
         "",
         1},
        {"token: deeply nested",
         {std::string(200000, '[')},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         1},
        {"call: no answer",
         {tokenReply(), ""},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问失败!",
         2},
        {"call: truncated",
         {tokenReply(), R"({"errcode":"0","ms)"},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         2},
        {"call: not UTF-8",
         {tokenReply(), "{\"errcode\":\"0\",\"msg\":\"\xff\"}"},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         2},
        {"call: refused",
         {tokenReply(), R"({"errcode":"3","msg":"无权"})"},
         CloudCall::DataMode::kDecode,
         "3",
         "无权",
         2},
        {"call: errcode missing",
         {tokenReply(), R"({"msg":"m"})"},
         CloudCall::DataMode::kDecode,
         "",
         "m",
         2},
        {"call: huge body",
         {tokenReply(), "{\"errcode\":\"0\",\"data\":\"" + hugeText},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!",
         2},
        {"data: wrong cipher",
         {tokenReply(), dataReply("ABCD")},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!2",
         2},
        {"data: odd-length hex",
         {tokenReply(), dataReply("ABC")},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!2",
         2},
        {"data: not hex",
         {tokenReply(), dataReply("zz!!注")},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!2",
         2},
        {"data: deciphers to bytes that are not UTF-8",
         {tokenReply(), dataReply(notUtf8Data)},
         CloudCall::DataMode::kDecode,
         "9999",
         "服务器访问错误!2",
         2},
        {"data: deeply nested",
         {tokenReply(), dataReply(std::string(100000, '[') + std::string(100000, ']'))},
         CloudCall::DataMode::kPlain,
         "9999",
         "服务器访问错误!2",
         2},
        {"data: JSON but no object",
         {tokenReply(), dataReply("[1,2]")},
         CloudCall::DataMode::kPlain,
         "9999",
         "服务器访问错误!2",
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script(row.answers);
        // The stale member shows that each failure rewrites reply as a whole instead of merging
        // into it.
        ASSERT_TRUE(reply.parse(R"({"stale":"1"})"));
        EXPECT_FALSE(cloud.callForData(reply, "init", {}, row.mode));
        EXPECT_EQ(transport.posts.size(), row.posts);
        EXPECT_EQ(reply.errcode(), row.errcode);
        EXPECT_EQ(reply.msg(), row.msg);
        EXPECT_EQ(reply.get("stale"), "");
    }
}

TEST_F(CloudCallTest, SynthesizedRepliesHoldThreeStrings) {
    // Members come in the order errcode, msg, data, and all three are strings even when data is
    // empty.
    CloudCall::setErrorReply(reply, "9999", "服务器访问失败!", "");
    EXPECT_EQ(reply.toText(), R"({"errcode":"9999","msg":"服务器访问失败!","data":""})");
}

// extractTableText cuts the inner data string out of the reply text in place and turns its escaped
// line breaks into real CR LF. If a mark is missing, comes in the wrong order or overlaps the
// other mark, the text ends up empty.
TEST(CloudCallTable, ExtractTableTextCutsTheRowsSafely) {
    const std::string wellFormed =
        R"({"errcode":"0","msg":"","data":"{\"data\":\"a|+|b\\r\\nc|+|d\\r\\n\"}"})";
    struct Row {
        const char* name;
        std::string text;
        std::string want;
    };
    const Row rows[] = {
        {"well formed", wellFormed, "a|+|b\r\nc|+|d\r\n"},
        {"empty rows", R"({"data":"{\"data\":\"\"}"})", ""},
        {"no start mark", R"({"data":"x"}")", ""},
        {"no end mark", R"({"data":"{\"data\":\"a|+|b)", ""},
        {"end mark before start", R"("}"{"data":"{\"data\":\"abc)", ""},
        {"marks overlapping", R"(data\"}")", ""},
        {"empty text", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.text;
        CloudCall::extractTableText(text);
        EXPECT_EQ(text, row.want);
    }
}

// get passes straight to the transport's GET, and no token request is posted.
TEST_F(CloudCallTest, GetGoesThroughTheTransport) {
    EXPECT_EQ(cloud.get("http://127.0.0.1/x"), "GET http://127.0.0.1/x");
    EXPECT_TRUE(transport.posts.empty());
}

}  // namespace
}  // namespace sscplan
