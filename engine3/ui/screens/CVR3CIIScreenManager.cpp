/*
 * Owns all screens, switches between them and keeps the timing stamps their actions rely on. Init
 * or InitWith resolves the folders and the screen GUI manager. LoadScreens then reads the fonts
 * from the defaults file, creates one screen per entry of the screens list in list order, and
 * makes index 0 current. Every switch goes through SetScreenByIndex, which deactivates the old
 * screen and activates the new one. An entry with the binary extension takes a null slot in
 * m_stdvScreens, so every lookup skips nulls. m_dwSwitchTime is shared by SetScreen, StampToggle
 * and IsSwitchAllowed, where 0 means free; m_dwWaitTime belongs to IsWaitPassed alone.
 */
#include "engine3/ui/screens/CVR3CIIScreenManager.h"

#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/SafeXml.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/os/Profile.h"
#include "platform/window/FrameInput.h"
#include "platform/window/RepeatGate.h"
#include "platform/window/Window.h"

namespace Vorna3D {

namespace {

constexpr const char* kFoldersIni = "folders.ini";
constexpr const char* kDefaultScreens = "Screens\\";

// A missing key or file yields `def`; the value is limited to a MAX_PATH buffer.
std::string ReadFolder(const char* section, const char* key, const char* def) {
    const std::string ini = g_Utils.GetExeFolderPathString(kFoldersIni);
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA(section, key, def, value, sizeof value, ini.c_str());
    return value;
}

} // namespace

CVR3CIIScreenManager::CVR3CIIScreenManager() = default;

CVR3CIIScreenManager::~CVR3CIIScreenManager() { Release(); }

bool CVR3CIIScreenManager::Init(CDX9KelScene* pScene) {
    if (!pScene) return false;
    m_pScene = pScene;
    // The screen GUI manager takes its slot before this one.
    auto* gui = dynamic_cast<CDX9KelSGUIManager*>(pScene->GetManager(KEL_SCENE_SGUI_MANAGER));
    // An empty user-interface folder makes the UI path the program's own folder; the screens
    // folder defaults to "Screens\\".
    return InitWith(gui, pScene->GetDevice(), pScene->GetHWND(), ReadFolder("Graphic Data", "UserInterface", ""),
                    ReadFolder("Screens Data", "Screens", kDefaultScreens));
}

bool CVR3CIIScreenManager::InitWith(CDX9KelSGUIManager* pSGUIManager, IDirect3DDevice9* pDevice, HWND hWnd,
                                    const std::string& userInterfaceFolder, const std::string& screensFolder) {
    m_pSGUIManager = pSGUIManager;
    m_pDevice = pDevice;
    m_hWnd = hWnd;
    m_strUserInterfaceFolder = userInterfaceFolder;
    // The folder is kept as given, and an absolute path beside the program is built from it for
    // loading font files.
    m_strUserInterfacePath = g_Utils.GetExeFolderPathString(userInterfaceFolder.c_str());
    m_strScreensFolder = g_Utils.GetExeFolderPathString(screensFolder.c_str());
    return true;
}

void CVR3CIIScreenManager::Release() {
    for (CVR3CIIScreen* s : m_stdvScreens) delete s;
    m_stdvScreens.clear();
    m_stdvFonts.clear();
    m_iCurrentScreen = -1;
}

// ---------------------------------------------------------------------------
// Loading.

bool CVR3CIIScreenManager::LoadScreens() {
    // Either a scene or a directly set GUI manager is enough to go on, which allows the InitWith
    // path without a scene.
    if (!m_pScene && !m_pSGUIManager) return false;
    g_Log.Write(LOG_INFO, "CVR3CIIScreenManager::LoadScreens() : Begin\n");
    if (!LoadDefaults()) {
        g_Log.Write(LOG_ERROR, "CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() failed\n");
        return false;
    }
    if (!LoadScreensList()) {
        g_Log.Write(LOG_ERROR, "CDX9KelCIIScreenManager::LoadScreens() : LoadScreensList() failed\n");
        return false;
    }
    // The result is not checked: with an empty list, or a binary entry first (null slot), no
    // screen becomes current, yet loading still reports success.
    SetScreenByIndex(0);
    g_Log.Write(LOG_INFO, "CVR3CIIScreenManager::LoadScreens() : End\n");
    return true;
}

bool CVR3CIIScreenManager::LoadDefaults() {
    const std::string path = m_strScreensFolder + kDefaultsFile;
    TiXmlDocument doc;
    if (!LoadXmlFile(path, doc)) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3CIIScreenManager::LoadDefaults() : not read XML file : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    const TiXmlElement* main = doc.FirstChildElement("Main");
    // A missing Main root fails; a missing Fonts element only means no fonts.
    if (!main) return false;
    const TiXmlElement* fonts = main->FirstChildElement("Fonts");
    if (!fonts) return true;
    // Each child's tag name becomes the font name. A font that cannot be made is logged and
    // skipped, and with duplicate names GetFont returns the first.
    for (const TiXmlElement* f = fonts->FirstChildElement(); f; f = f->NextSiblingElement()) {
        CVR3CIIScreenFont font;
        if (CreateFont(f, font))
            m_stdvFonts.push_back(font);
        else
            g_Log.Write(LOG_WARNING, "%s%s%s", "CVR3CIIScreenManager::LoadDefaults() : not create font : ", f->Value(),
                        "\n");
    }
    return true;
}

bool CVR3CIIScreenManager::CreateFont(const TiXmlElement* pElement, CVR3CIIScreenFont& font) {
    font.strName = pElement->Value();
    std::string file;
    const TiXmlElement* formatNode = pElement->FirstChildElement("Format");
    const TiXmlElement* colorNode = pElement->FirstChildElement("Color");
    // A font needs a non-empty File, plus Format and Color elements; without any of them nothing
    // is loaded.
    if (!ReadXMLString(pElement->FirstChildElement("File"), true, file) || file.empty() || !formatNode || !colorNode)
        return false;
    const int format = ReadXMLInt(formatNode);
    if (format < 0) return false;
    if (!m_pSGUIManager) return false;
    const std::string path = m_strUserInterfacePath + file;
    const int index = m_pSGUIManager->LoadBitmapFontFromFile(path.c_str(), CDX9KelUtils::GetFolderFromPath(path.c_str()).c_str());
    // A negative index from the GUI manager means the bitmap font failed to load; the font record
    // is then left unfilled.
    if (index < 0) return false;
    const D3DXCOLOR c = ReadXMLAttributeColor(colorNode);
    font.iFont = index;
    font.iFormat = format;
    // The colour replaces the white default in r, g, b, a order.
    font.color[0] = c.r;
    font.color[1] = c.g;
    font.color[2] = c.b;
    font.color[3] = c.a;
    return true;
}

bool CVR3CIIScreenManager::LoadScreensList() {
    const std::string path = m_strScreensFolder + kScreensList;
    std::string text;
    // Read as text: a carriage return before a line break goes with it.
    if (!Platform::ReadTextFile(path, text, kMaxListBytes)) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3CIIScreenManager::LoadScreensList() : not read screens list : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    // Pieces of at most 49 characters, each ending at a line break at the
    // latest: a longer line gives several entries.
    size_t at = 0;
    // Example: "menu.scrxml\n" gives one 12-character piece, and its line break is dropped below.
    // A 60-character line with no break gives a 49-character entry and then an 11-character one.
    while (at < text.size()) {
        size_t end = at;
        // The piece length, counting its line break, never exceeds kListPiece.
        while (end < text.size() && end - at < kListPiece) {
            if (text[end++] == '\n') break;
        }
        std::string piece = text.substr(at, end - at);
        at = end;
        // Empty lines and pieces starting with '%' are skipped, including a continuation piece of
        // a long line that happens to start with '%'. A piece is never empty here because at <
        // size.
        if (piece[0] == '\n' || piece[0] == '%') continue;
        if (piece.back() == '\n') piece.pop_back();
        // A failed entry is logged inside CreateScreen and does not stop the list.
        CreateScreen(piece.c_str());
    }
    return true;
}

bool CVR3CIIScreenManager::CreateScreen(const char* szFileName) {
    if (!szFileName || !*szFileName) return false;
    std::string name, extension;
    CDX9KelUtils::GetNameBeforeDot(szFileName, name);
    CDX9KelUtils::GetFileExtension(szFileName, extension);
    // Only loaded screens are compared (nulls are skipped), so duplicate binary entries are not
    // rejected.
    if (FindScreenIndex(name.c_str()) != -1) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3CIIScreenManager::CreateScreen() : screen already in list. Name : ",
                    name.c_str(), "\n");
        return false;
    }
    if (extension == m_strScreenExtension) {
        auto* screen = new CVR3CIIScreen();
        const std::string path = m_strScreensFolder + szFileName;
        if (!CVR3CIIScreen::LoadFromXML(this, path.c_str(), screen, name.c_str())) {
            g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3CIIScreenManager::CreateScreen() : not create screen : ",
                        name.c_str(), "\n");
            // A failed screen gets no slot, so every later entry's index moves down by one.
            delete screen;
            return false;
        }
        m_stdvScreens.push_back(screen);
        return true;
    }
    if (extension == m_strBinaryExtension) {
        m_stdvScreens.push_back(nullptr);
        return true;
    }
    g_Log.Write(LOG_ERROR, "%s%s%s",
                "CVR3CIIScreenManager::CreateScreen() : not found correct expansion for file : ", szFileName, "\n");
    return false;
}

// ---------------------------------------------------------------------------
// Switching.

void CVR3CIIScreenManager::Update() {
    // By index: an action may switch screens, never add or remove them.
    for (size_t i = 0; i < m_stdvScreens.size(); ++i)
        if (m_stdvScreens[i]) m_stdvScreens[i]->Update();
}

bool CVR3CIIScreenManager::SetScreen(const char* szName) {
    const int index = FindScreenIndex(szName);
    if (index == -1) return false;
    // The switch gate refuses presses for its interval after the switch
    // (0 would leave it free).
    const DWORD now = timeGetTime();
    // Because 0 means a free gate, a clock reading of exactly 0 is stored as 1 so that the switch
    // still arms it.
    m_dwSwitchTime = now != 0 ? now : 1;
    return SetScreenByIndex(index);
}

bool CVR3CIIScreenManager::SetScreenOf(const CVR3CIIScreen* pScreen) {
    return pScreen ? SetScreen(pScreen->GetName().c_str()) : false;
}

bool CVR3CIIScreenManager::SetScreenByIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_stdvScreens.size()) return false;
    // Selecting the current screen again succeeds without re-activating it, so its activation
    // count is not raised.
    if (index == m_iCurrentScreen) return true;
    if (m_iCurrentScreen >= 0 && static_cast<size_t>(m_iCurrentScreen) < m_stdvScreens.size() &&
        m_stdvScreens[m_iCurrentScreen])
        m_stdvScreens[m_iCurrentScreen]->Deactivate();
    CVR3CIIScreen* screen = m_stdvScreens[index];
    // For a null slot the old screen has already been deactivated while m_iCurrentScreen still
    // holds its index.
    if (!screen) return false;
    screen->Activate();
    m_iCurrentScreen = index;
    // Clears the GUI manager's hover dialog index so it holds nothing from the old screen's
    // dialogs.
    if (m_pSGUIManager) m_pSGUIManager->m_iHoverDialog = -1;
    // Every screen change passes here: input queued before the new screen's
    // first frame is shown was meant for no screen of it.
    Platform::ScreenSet();
    return true;
}

int CVR3CIIScreenManager::FindScreenIndex(const char* szName) const {
    if (!szName || !*szName) return -1;
    for (size_t i = 0; i < m_stdvScreens.size(); ++i)
        if (m_stdvScreens[i] && m_stdvScreens[i]->GetName() == szName) return static_cast<int>(i);
    return -1;
}

CVR3CIIScreen* CVR3CIIScreenManager::FindScreen(const char* szName) const {
    const int index = FindScreenIndex(szName);
    // FindScreenIndex skips null slots, so a found index always gives a non-null screen.
    return index == -1 ? nullptr : m_stdvScreens[index];
}

CVR3CIIScreen* CVR3CIIScreenManager::GetCurrentScreen() const {
    if (m_iCurrentScreen < 0 || static_cast<size_t>(m_iCurrentScreen) >= m_stdvScreens.size()) return nullptr;
    return m_stdvScreens[m_iCurrentScreen];
}

const CVR3CIIScreenFont* CVR3CIIScreenManager::GetFont(const char* szName) const {
    if (!szName) return nullptr;
    for (const CVR3CIIScreenFont& f : m_stdvFonts)
        if (f.strName == szName) return &f;
    return nullptr;
}

RECT CVR3CIIScreenManager::GetClientRect() const {
    RECT rc = {0, 0, 0, 0};
    // The window's client area comes first; without it the GUI manager's stored client size is
    // used, and without either the rectangle stays all zero.
    if (m_hWnd && ::GetClientRect(m_hWnd, &rc)) return rc;
    if (m_pSGUIManager) rc = {0, 0, m_pSGUIManager->m_iClientWidth, m_pSGUIManager->m_iClientHeight};
    return rc;
}

POINT CVR3CIIScreenManager::GetClientAnchor(int xKind, int yKind) const {
    if (xKind == -1 || yKind == -1) return {-1, -1};
    const RECT rc = GetClientRect();
    // Example: with right 800, kind 0 gives 0, 1 gives 400 and 2 gives 800. The centre is (high -
    // low) / 2, which is the midpoint because a client rect starts at 0.
    auto anchor = [](int kind, LONG low, LONG high) -> LONG {
        switch (kind) {
        case 0: return low;
        case 1: return (high - low) / 2;
        case 2: return high;
        default: return -1;
        }
    };
    return {anchor(xKind, rc.left, rc.right), anchor(yKind, rc.top, rc.bottom)};
}

bool CVR3CIIScreenManager::IsSwitchAllowed(DWORD ms) { return Platform::PassRepeatGate(m_dwSwitchTime, ms, Platform::PressWatch::AnyInput()); }

bool CVR3CIIScreenManager::IsWaitPassed() {
    const DWORD now = timeGetTime();
    // Example: armed at 1000, a call at 1005 answers false and one at 1011 answers true and frees
    // the gate. The unsigned subtraction stays correct across a clock wrap.
    if (m_dwWaitTime == 0) {
        m_dwWaitTime = now;
        return false;
    }
    if (now - m_dwWaitTime > kWaitGate) {
        m_dwWaitTime = 0;
        return true;
    }
    return false;
}

void CVR3CIIScreenManager::StampToggle() {
    const DWORD now = timeGetTime();
    // Free: armed with the current time. Armed for more than 300 ms: freed. Otherwise the stamp is
    // left alone; for example, armed at 1000, a call at 1200 changes nothing and one at 1301 frees
    // it.
    if (m_dwSwitchTime == 0)
        m_dwSwitchTime = now;
    else if (now - m_dwSwitchTime > kToggleGate)
        m_dwSwitchTime = 0;
}

} // namespace Vorna3D
