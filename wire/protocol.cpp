#include "wire/protocol.h"

#include <memory>
#include <mutex>
#include <vector>

#include "common/rc4.h"

namespace sscplan::protocol {
namespace {

// Percent encoding writes its two digits in upper case.
constexpr char kUpperHex[] = "0123456789ABCDEF";

std::string crypt(std::string_view data, Rc4Cipher& cipher) {
    std::string out(data);
    cipher.apply(out.data(), out.size());
    return out;
}

// Ciphers keyed with the fixed key, through which every message of the protocol goes at
// least once: its key schedule is made once per cipher, and a cipher that finished a
// message waits here, back at the start of its stream, for the next message of any thread.
// (Not thread_local objects: MinGW frees a thread's storage before their destructors run.)
class FixedKeyCiphers {
  public:
    std::unique_ptr<Rc4Cipher> take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<Rc4Cipher> cipher = std::move(idle_.back());
                idle_.pop_back();
                return cipher;
            }
        }
        return std::make_unique<Rc4Cipher>(fixedKey());
    }

    void giveBack(std::unique_ptr<Rc4Cipher> cipher) {
        cipher->restart();
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(cipher));
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Rc4Cipher>> idle_;
};

std::string rc4Fixed(std::string_view data) {
    static FixedKeyCiphers ciphers;
    std::unique_ptr<Rc4Cipher> cipher = ciphers.take();
    std::string out = crypt(data, *cipher);
    ciphers.giveBack(std::move(cipher));
    return out;
}

// The base a selector names; a value outside the enumeration counts as decimal.
int radix(IntegerBase selector) {
    switch (selector) {
        case IntegerBase::kHex:
            return 16;
        case IntegerBase::kOctal:
            return 8;
        case IntegerBase::kBinary:
            return 2;
        case IntegerBase::kDecimal:
            break;
    }
    return 10;
}

}  // namespace

std::string rc4(std::string_view data, std::string_view key) {
    if (key.empty() || data.empty()) return std::string(data);
    Rc4Cipher cipher(key);
    return crypt(data, cipher);
}

std::int64_t parseInteger(std::string_view text, IntegerBase selector) {
    const int base = radix(selector);
    std::uint64_t sum = 0;
    std::uint64_t weight = 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        const int digit = hexDigitValue(text[i]);
        if (digit >= 0 && digit < base) sum += static_cast<std::uint64_t>(digit) * weight;
        weight *= static_cast<std::uint64_t>(base);
    }
    return static_cast<std::int64_t>(sum);
}

std::string percentEncode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kUpperHex[b >> 4];
            out += kUpperHex[b & 0x0F];
        }
    }
    return out;
}

bool percentDecode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '%') {
            out += text[p];
            continue;
        }
        const int high = p + 1 < text.size() ? hexDigitValue(text[p + 1]) : -1;
        const int low = p + 2 < text.size() ? hexDigitValue(text[p + 2]) : -1;
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        p += 2;
    }
    return true;
}

std::string encodePayload(std::string_view escapedRequest, std::string_view callToken) {
    return bytesToHex(rc4(bytesToHex(rc4Fixed(escapedRequest)), callToken));
}

std::string encodeReplyData(std::string_view plainUtf8, std::int64_t rand) {
    return bytesToHex(rc4Fixed(bytesToHex(rc4(plainUtf8, responseKey(rand)))));
}

std::string encodeToken(std::string_view callToken) { return bytesToHex(rc4Fixed(callToken)); }

std::string decodeReplyData(std::string_view dataHex, std::int64_t rand) {
    const std::string inner = rc4Fixed(hexToBytes(dataHex));
    return rc4(hexToBytes(inner), responseKey(rand));
}

std::string decodeToken(std::string_view tokenHex) { return rc4Fixed(hexToBytes(tokenHex)); }

bool decodePayload(std::string_view payloadHex, std::string_view callToken,
                   std::string& escapedRequest) {
    escapedRequest.clear();
    if (payloadHex.size() % 2 != 0 || !isHexText(payloadHex) || callToken.empty()) {
        return false;
    }
    // Decipher the outer layer a few bytes at a time, so that a wrong candidate token is
    // given up within the few bytes of its first byte that is no hexadecimal digit.
    constexpr std::size_t kBlockDigits = 2 * 8;
    Rc4Cipher cipher(callToken);
    std::string innerHex;
    innerHex.reserve(payloadHex.size() / 2);
    for (std::size_t p = 0; p < payloadHex.size(); p += kBlockDigits) {
        const std::size_t start = innerHex.size();
        innerHex += hexToBytes(payloadHex.substr(p, kBlockDigits));
        cipher.apply(innerHex.data() + start, innerHex.size() - start);
        if (!isHexText(std::string_view(innerHex).substr(start))) return false;
    }
    if (innerHex.size() % 2 != 0) return false;
    escapedRequest = rc4Fixed(hexToBytes(innerHex));
    return true;
}

}  // namespace sscplan::protocol
