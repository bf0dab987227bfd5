/*
 * Finds where the tools read and write "engine.ini", then reads and writes its integer keys
 * through the profile functions. UserSettingsPath depends on ResolveUserDataFolder, which reads
 * "folders.ini" through UsesUserDataFolder to pick the common documents folder or the program
 * folder. SettingsNotWrittenText is meant to follow a failed WriteIniInt, since it reads the
 * reason the profile layer kept from the last refused write.
 */
#include "tools/common/EngineIni.h"
#include "platform/os/Paths.h"
#include "platform/os/Profile.h"

#include <cstdio>

namespace VornaTools {

namespace {
constexpr const char* kUserDataSection = "User Data";
}

bool UsesUserDataFolder(const std::string& programFolder) {
    const std::string foldersIni = programFolder + kFoldersIni;
    return static_cast<int>(GetPrivateProfileIntA(kUserDataSection, "UseLocalDirectory", 0, foldersIni.c_str())) != 0;
}

bool ResolveUserDataFolder(const std::string& programFolder, bool create, std::string& folder) {
    folder.clear();
    if (!UsesUserDataFolder(programFolder)) {
        folder = programFolder;
        return !folder.empty();
    }
    const std::string foldersIni = programFolder + kFoldersIni;
    char sub[260] = {};
    GetPrivateProfileStringA(kUserDataSection, "UserLocalDirectory", "", sub, sizeof sub, foldersIni.c_str());
    const std::string documents = Platform::CommonDocumentsFolder();
    // Joined with no separator added, so UserLocalDirectory must end in one.
    const std::string configured = documents + sub;
    if (create) {
        folder = configured;
        // An empty documents folder fails even when the configured part alone could be made.
        return !documents.empty() && Platform::CreateFolderTree(configured);
    }
    // The battle program writes into the program folder when it could not
    // make the configured one, so a reader looks there too.
    folder = !documents.empty() && Platform::DirectoryExists(configured) ? configured : programFolder;
    return !folder.empty();
}

std::string UserSettingsPath(const std::string& programFolder, std::string* failedFolder) {
    std::string folder;
    if (!ResolveUserDataFolder(programFolder, true, folder)) {
        // Holds the configured folder, or an empty program folder.
        if (failedFolder) *failedFolder = folder;
        return std::string();
    }
    return folder + kEngineIni;
}

int ReadIniInt(const std::string& path, const char* section, const char* key, int defaultValue) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path.c_str()));
}

bool WriteIniInt(const std::string& path, const char* section, const char* key, int value) {
    if (path.empty()) return false;
    char text[16];
    // Eleven characters at most ("-2147483648") plus the terminator, so 16 is enough.
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileStringA(section, key, text, path.c_str()) != FALSE;
}

std::string SettingsNotWrittenText(const std::string& path) {
    const std::string why = Platform::LastProfileWriteRefusal();
    // With no stored reason the sentence ends straight after the quoted path.
    return "The settings could not be written to \"" + path + "\"" + (why.empty() ? "" : ": " + why) + ".";
}

std::string PercentText(int value) {
    char text[24];
    // The percent sign goes in as an argument, so it needs no escaping: 35 gives "35%".
    std::snprintf(text, sizeof text, "%d%s", value, "%");
    return text;
}

} // namespace VornaTools
