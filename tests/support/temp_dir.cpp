/*
 * Creates and removes per-test temporary directories and reads and writes test files. Every path
 * passes through std::u8string, so UTF-8 names come through on every platform. Failures are
 * reported with ADD_FAILURE, so the running test fails but goes on.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace sscplan::testing {

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    // create_directory is false when the name is taken: another name is drawn.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Names draw a number below 10^12; up to 100 are tried. If none works, path_ stays empty
        // and the destructor removes nothing.
        const std::filesystem::path candidate =
            base / ("sscplan-test-" + std::to_string(random() % 1000000000000u));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        // A real error, not just a name already taken, makes further attempts pointless.
        if (error) break;
    }
    ADD_FAILURE() << "cannot make a temporary directory under " << utf8Text(base);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors while removing are ignored, so the destructor never throws.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::text() const { return utf8Text(path_); }

std::string TempDir::file(const std::string& name) const {
    return utf8Text(path_ / utf8Path(name));
}

std::filesystem::path utf8Path(const std::string& utf8) {
    // Copying the bytes into a u8string makes the path read them as UTF-8 rather than in the
    // narrow code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

void writeTestFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) ADD_FAILURE() << "cannot write " << path;
}

std::string readTestFile(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<unsigned> testFilePermissions(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(utf8Path(path), error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    // Masking with perms::mask keeps only the permission bits, for example 0644 for a file all can
    // read and only its owner can write.
    return static_cast<unsigned>(status.permissions() & std::filesystem::perms::mask);
}

}  // namespace sscplan::testing
