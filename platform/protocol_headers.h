#pragma once

#include <array>
#include <cstddef>

namespace sscplan {

// The protocol's request headers, in the order they go out: all of them with a POST, all
// but Cache-Control with a GET. Each HTTP back end sends exactly these, in this order.
inline constexpr std::array<const char*, 7> kProtocolHeaders = {
    "Accept: */*",
    "Accept-Language: zh-CN",
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
    "Content-Type: application/x-www-form-urlencoded",
    "Accept-Encoding: deflate",
    "Connection: Keep-Alive",
    "Cache-Control: no-cache",
};
inline constexpr std::size_t kCacheControlIndex = 6;

}  // namespace sscplan
