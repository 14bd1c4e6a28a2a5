/*
 * Turns the text of a draws file into draw records, together with the line each record came from.
 * It stops at the first bad line with an error that names that line. readDrawsFile reads the file
 * within a size bound, turns each read fault into a message, and puts the path in front of any
 * parse error. drawsFileLine writes one record in the same five-field layout that the parser
 * reads.
 */
#include "draws/draws_file.h"

#include <vector>

#include "common/text.h"
#include "platform/files.h"

namespace sscplan {
namespace {

// 64 << 20 = 67,108,864 bytes, the 64 MiB named in the too-large message.
constexpr std::size_t kMaxFileBytes = 64u << 20;

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A line counts as UTF-8 only when converting it to wide text and back gives the same bytes.
bool isValidUtf8(std::string_view text) { return wideToUtf8(utf8ToWide(text)) == text; }

DrawsFileResult failure(std::size_t lineNo, const std::string& what) {
    DrawsFileResult result;
    result.error = "line " + std::to_string(lineNo) + ": " + what;
    return result;
}

}  // namespace

DrawsFileResult parseDrawsText(std::string_view text) {
    DrawsFileResult result;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    // A last line without a line break is still read, and a final "\n" adds no empty line because
    // start then equals the size.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // The CR is removed before the UTF-8 check and the trimming, so CRLF files read like LF
        // files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!isValidUtf8(line)) return failure(lineNo, "not UTF-8 text");
        const std::string_view content = trimBlanks(line);
        // Indented comments too: a draw whose date began with # would come back as one.
        if (content.empty() || content.front() == '#') continue;
        std::vector<std::string_view> fields;
        for (std::size_t p = 0;;) {
            // The split runs on the untrimmed line, and empty fields are kept. For example,
            // "a,,c,d,e" gives five fields with an empty periodNo, while "a,b,c,d" gives four and
            // fails.
            const std::size_t comma = line.find(',', p);
            fields.push_back(
                line.substr(p, comma == std::string_view::npos ? line.npos : comma - p));
            if (comma == std::string_view::npos) break;
            p = comma + 1;
        }
        if (fields.size() != 5) {
            return failure(lineNo,
                           "expected 5 comma-separated fields "
                           "(date,periodNo,drawTime,numbers,seedValue), found " +
                               std::to_string(fields.size()));
        }
        DrawRecord draw;
        draw.date = trimBlanks(fields[0]);
        draw.periodNo = trimBlanks(fields[1]);
        draw.drawTime = trimBlanks(fields[2]);
        draw.numbers = trimBlanks(fields[3]);
        draw.seedValue = textToInt(trimBlanks(fields[4]));
        result.draws.push_back(std::move(draw));
        result.lines.push_back(lineNo);
    }
    // On failure a fresh result is returned, so draws and lines are never partly filled.
    result.ok = true;
    return result;
}

DrawsFileResult readDrawsFile(const std::string& path) {
    const WholeFile file = readBoundedFile(path, kMaxFileBytes);
    DrawsFileResult result;
    switch (file.fault) {
        case FileFault::kCannotOpen:
            result.error = "cannot open " + path;
            return result;
        case FileFault::kCannotRead:
            result.error = "cannot read " + path;
            return result;
        case FileFault::kTooLarge:
            result.error = path + " is larger than 64 MiB";
            return result;
        case FileFault::kNone:
            break;
    }
    result = parseDrawsText(file.bytes);
    if (!result.ok) result.error = path + ": " + result.error;
    return result;
}

std::string drawsFileLine(const DrawRecord& draw) {
    // The fields are joined as they are, with no quoting, and the seed is written in decimal.
    return draw.date + "," + draw.periodNo + "," + draw.drawTime + "," + draw.numbers + "," +
           std::to_string(draw.seedValue);
}

}  // namespace sscplan
