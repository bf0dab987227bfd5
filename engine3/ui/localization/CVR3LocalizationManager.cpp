/*
 * Reads locale and language-file settings from local.ini in a program folder, applies the locale
 * to LC_CTYPE, and loads names from an XML language file into a tree looked up by key and tag. The
 * manager registers itself through SetLocalizedNames so readers reach it via GetLocalizedNames. It
 * unregisters while the tree is swapped and in its destructor, because texts from GetLocalizedName
 * point into the current tree. Get returns one instance built on first use from the platform
 * program folder.
 */
#include "engine3/ui/localization/CVR3LocalizationManager.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/ui/localization/SafeXml.h"
#include "platform/os/Paths.h"
#include "platform/os/Profile.h"

#include <clocale>
#include <strings.h>

namespace Vorna3D {

namespace {
const char* const kDefaultTag = "_LN_";
}

CVR3LocalizationManager::CVR3LocalizationManager() { ReadSettings(Platform::ProgramFolder()); }

CVR3LocalizationManager::CVR3LocalizationManager(const std::string& programFolder) { ReadSettings(programFolder); }

CVR3LocalizationManager::~CVR3LocalizationManager() {
    if (GetLocalizedNames() == this) SetLocalizedNames(nullptr);
}

CVR3LocalizationManager& CVR3LocalizationManager::Get() {
    static CVR3LocalizationManager manager;
    return manager;
}

void CVR3LocalizationManager::ReadSettings(const std::string& programFolder) {
    // The folder is joined directly, so it must end with a path separator; an empty LanguageFile
    // setting leaves no file name at all.
    const std::string ini = programFolder + "local.ini";
    char buffer[260] = {};
    GetPrivateProfileStringA("Local Settings", "Locale", "English", buffer, sizeof buffer, ini.c_str());
    m_strLocale = ApplyLocale(buffer);
    buffer[0] = '\0';
    GetPrivateProfileStringA("Local Settings", "LanguageFile", "", buffer, sizeof buffer, ini.c_str());
    m_strLanguageFile.clear();
    if (buffer[0]) m_strLanguageFile = programFolder + buffer;
}

std::string CVR3LocalizationManager::ApplyLocale(const std::string& name) {
    struct Mapping {
        const char* windowsName;
        const char* candidates[3];
    };
    // Known names match case-insensitively and try their candidates in order; any other non-empty
    // name goes to setlocale as given. Example: "russian" tries the three Russian spellings and
    // returns the first one accepted; if none is, or the name is empty, LC_CTYPE falls back to
    // "C".
    static const Mapping kMappings[] = {
        {"English", {"C", nullptr, nullptr}},
        {"Russian", {"ru_RU.CP1251", "ru_RU.cp1251", "ru_RU.1251"}},
    };
    const char* const* candidates = nullptr;
    for (const Mapping& m : kMappings)
        if (strcasecmp(m.windowsName, name.c_str()) == 0) candidates = m.candidates;
    if (candidates) {
        for (int i = 0; i < 3 && candidates[i]; ++i)
            if (const char* set = std::setlocale(LC_CTYPE, candidates[i])) return set;
    } else if (!name.empty()) {
        if (const char* set = std::setlocale(LC_CTYPE, name.c_str())) return set;
    }
    std::setlocale(LC_CTYPE, "C");
    return "C";
}

bool CVR3LocalizationManager::CreateLocalData() {
    g_Log.Write(LOG_INFO, "CVR3LocalizationManager::CreateLocalData() : Begin\n");
    // Readers may hold texts of the old tree only until the names are loaded
    // again; take the names away while the tree is replaced.
    if (GetLocalizedNames() == this) SetLocalizedNames(nullptr);
    m_pTree = std::make_unique<CVR3LocalNamesTree>();
    m_strTag = kDefaultTag;

    // The extension is whatever follows the last dot; a name without a dot has an empty one.
    const size_t dot = m_strLanguageFile.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : m_strLanguageFile.substr(dot + 1);
    if (extension != m_strXmlExtension && extension != m_strBinExtension) {
        g_Log.Write(LOG_WARNING, "%s%s%s",
                    "CVR3LocalizationManager::CreateLocalData() : language file expansion not support : ",
                    CDX9KelUtils::CutPath(extension).c_str(), "\n");
        // Each failure path registers the manager again, so lookups still work against the empty
        // tree and return null.
        SetLocalizedNames(this);
        return false;
    }
    // Only the XML extension loads names here; with the binary extension the tree stays empty and
    // the call returns true.
    if (extension == m_strXmlExtension) {
        TiXmlDocument doc;
        if (!LoadXmlFile(m_strLanguageFile, doc)) {
            g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3LocalizationManager::CreateLocalData() : xml file not read : ",
                        CDX9KelUtils::CutPath(m_strLanguageFile).c_str(), "\n");
            SetLocalizedNames(this);
            return false;
        }
        if (!LoadLanguageDocument(doc)) {
            SetLocalizedNames(this);
            return false;
        }
    }
    g_Log.Write(LOG_INFO, "CVR3LocalizationManager::CreateLocalData() : End\n");
    SetLocalizedNames(this);
    return true;
}

bool CVR3LocalizationManager::LoadLanguageDocument(const TiXmlDocument& doc) {
    const TiXmlElement* root = doc.RootElement();
    if (!root || root->ValueStr() != "Localization") return false;
    if (const TiXmlElement* names = root->FirstChildElement("Names")) {
        const char* tag = names->Attribute("tag");
        m_strTag = (tag && *tag) ? tag : kDefaultTag;
        // Every child except comments is added, keyed by its node value; a node that is not an
        // element or has no name attribute gets an empty text.
        for (const TiXmlNode* node = names->FirstChild(); node; node = node->NextSibling()) {
            if (node->Type() == TiXmlNode::TINYXML_COMMENT) continue;
            const TiXmlElement* element = node->ToElement();
            const char* text = element ? element->Attribute("name") : nullptr;
            m_pTree->AddName(node->ValueStr(), text ? std::string(text) : std::string());
        }
    }
    return true;
}

bool CVR3LocalizationManager::LoadLanguageText(const std::string& text) {
    if (GetLocalizedNames() == this) SetLocalizedNames(nullptr);
    m_pTree = std::make_unique<CVR3LocalNamesTree>();
    m_strTag = kDefaultTag;
    TiXmlDocument doc;
    // A parse failure skips loading, and the manager is registered again either way, holding
    // whatever names were added.
    const bool ok = ParseXmlText(text, doc) && LoadLanguageDocument(doc);
    SetLocalizedNames(this);
    return ok;
}

const char* CVR3LocalizationManager::GetLocalizedName(const char* key) const {
    if (!m_pTree) return nullptr;
    // The returned pointer lives in the tree, so it is valid only until CreateLocalData or
    // LoadLanguageText replaces it.
    const std::string* text = m_pTree->GetName(key, m_strTag);
    return text ? text->c_str() : nullptr;
}

} // namespace Vorna3D
