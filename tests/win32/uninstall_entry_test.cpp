/*
 * Tests recordInstalledVersion against a throwaway tree of uninstall entries under
 * HKEY_CURRENT_USER, unique to this process and moment and deleted after each test. makeEntry
 * writes an entry with DisplayVersion 1.41 and, optionally, an InstallLocation. The function sets
 * the new version only when the updater's folder names the entry's InstallLocation, allowing for
 * letter case, a trailing backslash and forward slashes. Otherwise it returns false, leaves the
 * value as it was, and never creates an entry.
 */
#include "updater/win32/uninstall_entry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"

namespace sscplan {
namespace {

const std::string kTitle = "Zindra平刷后二直选单式";
const std::string kFolder = "C:\\Users\\玩家\\AppData\\Local\\Programs\\Zindra平刷后二直选单式";

// A throwaway list of uninstall entries under HKEY_CURRENT_USER, removed afterwards.
class UninstallEntryTest : public ::testing::Test {
  protected:
    // Deletes the whole root with all its entries, so the next test starts from nothing.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str()); }

    // A failed ASSERT here only leaves this helper; the failure is still recorded for the test.
    void makeEntry(const std::optional<std::string>& installLocation) {
        HKEY entry = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, entryPath().c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &entry, nullptr),
                  ERROR_SUCCESS);
        setText(entry, L"DisplayVersion", "1.41");
        // With nullopt the entry gets no InstallLocation value at all.
        if (installLocation) setText(entry, L"InstallLocation", *installLocation);
        RegCloseKey(entry);
    }

    // The entry's DisplayVersion; nullopt when the entry or the value is missing.
    std::optional<std::string> displayVersion() const {
        wchar_t text[64] = {};
        // The size is in bytes: 64 wide characters are 128 bytes. A longer value makes
        // RegGetValueW fail, which gives nullopt.
        DWORD bytes = sizeof text;
        if (RegGetValueW(HKEY_CURRENT_USER, entryPath().c_str(), L"DisplayVersion", RRF_RT_REG_SZ,
                         nullptr, text, &bytes) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return narrow(text);
    }

    std::wstring entryPath() const { return root_ + L"\\" + widen(kTitle); }

    // The process id and tick count keep separate runs from sharing or deleting each other's keys.
    const std::wstring root_ = L"Software\\sscplan-test\\uninstall-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(GetTickCount64());

  private:
    static void setText(HKEY key, const wchar_t* name, const std::string& value) {
        const std::wstring text = widen(value);
        // The byte count includes the terminating null: (size + 1) * 2.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(UninstallEntryTest, TheInstalledProgramsEntryGetsTheNewVersion) {
    // As the installer writes the folder, and as the updater finds its own (another case,
    // a trailing backslash, forward slashes).
    const struct {
        std::string installLocation;
        std::string updaterFolder;
    } cases[] = {
        {kFolder, kFolder},
        {kFolder, "c:\\users\\玩家\\appdata\\local\\programs\\Zindra平刷后二直选单式\\"},
        {kFolder + "\\", "C:/Users/玩家/AppData/Local/Programs/Zindra平刷后二直选单式"},
    };
    for (const auto& c : cases) {
        // Each round rewrites DisplayVersion to 1.41, so each round's "1.5" comes from its own
        // call.
        makeEntry(c.installLocation);
        EXPECT_TRUE(recordInstalledVersion(root_, kTitle, "1.5", c.updaterFolder))
            << c.updaterFolder;
        EXPECT_EQ(displayVersion(), "1.5") << c.updaterFolder;
    }
}

TEST_F(UninstallEntryTest, AnotherCopyOfTheProgramLeavesTheEntryAlone) {
    makeEntry(kFolder);
    // Neither a different drive nor the same path with "2" appended counts as the install folder.
    EXPECT_FALSE(recordInstalledVersion(root_, kTitle, "1.5", "D:\\便携\\Zindra平刷后二直选单式"));
    EXPECT_FALSE(recordInstalledVersion(root_, kTitle, "1.5", kFolder + "2"));
    EXPECT_EQ(displayVersion(), "1.41");
}

TEST_F(UninstallEntryTest, AnEntryWithoutItsFolderIsLeftAlone) {
    makeEntry(std::nullopt);
    EXPECT_FALSE(recordInstalledVersion(root_, kTitle, "1.5", kFolder));
    EXPECT_EQ(displayVersion(), "1.41");
}

TEST_F(UninstallEntryTest, NoEntryIsMade) {
    EXPECT_FALSE(recordInstalledVersion(root_, kTitle, "1.5", kFolder));
    EXPECT_EQ(displayVersion(), std::nullopt);
    HKEY entry = nullptr;
    // Opening the entry fails because no call created the key.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, entryPath().c_str(), 0, KEY_READ, &entry),
              ERROR_SUCCESS);
}

}  // namespace
}  // namespace sscplan
