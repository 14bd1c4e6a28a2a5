// The new program of the updater's whole-road tests: a real program of the platform (the
// updater accepts nothing else) that writes the working directory it was started in to the
// file named by SSCPLAN_TEST_MARKER, beside it first and then renamed into place, so that a
// reader never sees half of it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

int main() {
    const char* marker = std::getenv("SSCPLAN_TEST_MARKER");
    if (marker == nullptr || *marker == '\0') return 2;
    const std::filesystem::path target(marker);
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << std::filesystem::current_path().string() << "\n";
        if (!out.flush()) return 3;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return error ? 4 : 0;
}
