/*
 * Builds the game's screens from XML files in a screen folder and switches between them.
 * LoadScreens sets the order. First the font, texture and effect defaults are read, then the start
 * pictures are drawn from a temporary screen. Next each name listed in "screens.slt" becomes a
 * screen that loads its own file; screens that fail are deleted, and the screen with id 0 is made
 * active. Screens are owned in m_Screens and addressed by id, which GetScreenIndex maps back to a
 * vector position. Init must run first, because the loaders refuse to work without the GUI manager
 * and renderer it stores; after that, Update runs every screen's Proc once per frame.
 */
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"

#include <tinyxml.h>

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/XMLValues.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "platform/os/Paths.h"
#include "platform/window/FrameInput.h"
#include "platform/window/Window.h"

namespace Vorna2 {

namespace {
// Font file paths from defaults.xml are cut to this many characters before the GUI manager loads
// them.
constexpr std::size_t kFontFileKeep = 100;
} // namespace

// Resolves the path under the program folder, reads the text and parses it; if any of the three
// steps fails the result is false and doc should not be used.
bool ReadScreenXml(const std::string& relativePath, TiXmlDocument& doc) {
    std::string full, text;
    if (!CDX9KelUtils::GetExeFolderPath(full, relativePath.c_str())) return false;
    return CDX9KelUtils::ReadScreenFile(full, text) && ParseXmlFileText(text, doc);
}

// The default start wait goes to the platform, which returns true when a quit arrived during the
// wait.
CDX9KelCIIScreenManager::CDX9KelCIIScreenManager()
    : m_StartWait([](DWORD ms) { return Platform::WaitUnlessQuit(ms); }) {}

CDX9KelCIIScreenManager::~CDX9KelCIIScreenManager() { Release(); }

void CDX9KelCIIScreenManager::Init(CDX9KelGUIManager* gui, CDX9KelRender* render, CDX9KelCIIModuleFactory* modules) {
    m_pGUIManager = gui;
    m_pRender = render;
    m_pModules = modules;
}

bool CDX9KelCIIScreenManager::LoadScreens() {
    g_Log.Write(7, "CDX9KelCIIScreenManager::LoadScreens()\n");
    if (!LoadDefaults()) {
        g_Log.Write(-1, "Error : CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false\n");
        return false;
    }
    // The result is not checked, so a missing or broken start.xml only skips the pictures and
    // loading goes on.
    ProcStartDialog();
    if (!LoadScreensList()) return false;
    // Ids are copied out first because DeleteScreen erases from m_Screens, which would break a
    // loop run over the vector itself.
    std::vector<int> ids;
    for (const auto& s : m_Screens) ids.push_back(s->m_iID);
    for (int id : ids) {
        CDX9KelCIIScreen* screen = GetScreenById(id);
        if (screen->LoadFromXML(this))
            screen->SetActive(false);
        else
            DeleteScreen(id);
    }
    // If screen 0 failed to load and was deleted, nothing is found here and no screen is active,
    // yet LoadScreens still returns true.
    SetActiveScreen(0);
    return true;
}

// Fills m_Fonts, m_Textures and m_Effects from the "Main" root of defaults.xml and needs the GUI
// manager to turn font files into font ids. A missing list, a bad font entry or a failed font load
// gives false; the lists were already cleared, so they then hold only the entries read before the
// failure.
bool CDX9KelCIIScreenManager::LoadDefaults() {
    if (!m_pGUIManager) return false;
    TiXmlDocument doc;
    if (!ReadScreenXml(ScreenPath("defaults.xml"), doc)) {
        // Which file failed; the error itself is the caller's line.
        g_Log.Write(LOG_INFO, "CDX9KelCIIScreenManager::LoadDefaults : xml file not read : %s\n",
                    ScreenPath("defaults.xml").c_str());
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("Main");
    if (!root) return false;
    const TiXmlElement* fonts = root->FirstChildElement("Fonts");
    const TiXmlElement* textures = root->FirstChildElement("Textures");
    const TiXmlElement* effects = root->FirstChildElement("Effects");
    // Each list needs an entry: a list holding nothing but comments is as
    // empty as one holding nothing.
    if (!fonts || !fonts->FirstChild() || !textures || !textures->FirstChildElement() || !effects ||
        !effects->FirstChildElement())
        return false;
    m_Fonts.clear();
    m_Textures.clear();
    m_Effects.clear();
    // Every node of the font list is a font entry, so a comment fails it.
    for (const TiXmlNode* n = fonts->FirstChild(); n; n = n->NextSibling()) {
        const TiXmlElement* e = n->ToElement();
        if (!e) return false;
        const TiXmlElement* file = e->FirstChildElement("File");
        const TiXmlElement* format = e->FirstChildElement("Format");
        const TiXmlElement* colour = e->FirstChildElement("Color");
        const char* fileText = file ? GetXMLValueText(file) : nullptr;
        if (!fileText || !format || !colour) return false;
        // Each font is keyed by its element's tag name, which GetFont later matches; Format must
        // be a non-negative integer and the font load must return an id of zero or more.
        ScreenDefault d;
        d.name = e->Value();
        d.format = ReadXMLInt(format);
        if (d.format < 0) return false;
        d.colour = ReadXMLColor(colour);
        d.fontId = m_pGUIManager->LoadBitmapFontFromFile(std::string(fileText).substr(0, kFontFileKeep).c_str());
        if (d.fontId < 0) return false;
        m_Fonts.push_back(d);
    }
    // Texture and effect entries are keyed by tag name and keep only their text, cut to kFileKeep
    // characters; unlike fonts, an entry with no text or empty text is skipped instead of failing
    // the load.
    auto readList = [](const TiXmlElement* list, std::vector<ScreenDefault>& out) {
        for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* text = GetXMLValueText(e);
            if (!text || !*text) continue;
            ScreenDefault d;
            d.name = e->Value();
            d.fontId = 0;
            d.file = std::string(text).substr(0, CDX9KelCIIScreen::kFileKeep);
            out.push_back(d);
        }
    };
    readList(textures, m_Textures);
    readList(effects, m_Effects);
    return true;
}

// Draws one full start frame: clears, sets an orthographic projection the size of the client area
// whose negative height flips the y axis, and turns depth and lighting off with alpha blending on.
// The also control is drawn first so the main control lands on top of it; the hook sees the frame
// before EndRender.
void CDX9KelCIIScreenManager::DrawStartControl(CDX9KelGUIControl* control, CDX9KelGUIControl* also, int index) {
    IDirect3DDevice9* device = m_pGUIManager->m_pDevice;
    m_pRender->BeginRender(0xFF000000u);
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixOrthoLH(&projection, static_cast<float>(m_pGUIManager->m_iClientWidth),
                      -static_cast<float>(m_pGUIManager->m_iClientHeight), -100.0f, 100.0f);
    device->SetFVF(kGUIVertexFVF);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (also) also->Render(true, 0);
    control->Render(true, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    if (m_StartFrameShown) m_StartFrameShown(index);
    m_pRender->EndRender();
}

// Shows the start.xml dialog as a slide show from a temporary screen with id -1 that never joins
// m_Screens. Image controls are drawn one per frame, and each is waited on for kStartImageMs; a
// text control gets no wait of its own. Returns false when the GUI, device or renderer is missing
// or the file yields no dialog; a quit that cuts the pictures short still returns true.
bool CDX9KelCIIScreenManager::ProcStartDialog() {
    if (!m_pGUIManager || !m_pGUIManager->m_pDevice || !m_pRender) return false;
    CDX9KelCIIScreen start(this, "start.xml", -1);
    TiXmlDocument doc;
    bool loaded = ReadScreenXml(ScreenPath("start.xml"), doc);
    if (!loaded)
        g_Log.Write(LOG_INFO, "CDXGUIScreenManager::ProcStartDialog() : xml file not read : %s\n",
                    ScreenPath("start.xml").c_str());
    TiXmlElement* root = loaded ? doc.FirstChildElement("Screen") : nullptr;
    if (root && root->FirstChildElement("Modules")) {
        // The start screen goes as soon as the sequence ends, so no module
        // may run against it.
        g_Log.Write(5, "CDXGUIScreenManager::ProcStartDialog() : modules of start.xml are left out\n");
        root->RemoveChild(root->FirstChildElement("Modules"));
    }
    if (!root || !start.LoadFromElement(root)) {
        g_Log.Write(-1, "Error : CDXGUIScreenManager::ProcStartDialog() : LoadFromXML \n");
        start.Release(true);
        return false;
    }
    CDX9KelGUIDialog* dialog = start.GetDialog(0);
    if (!dialog) {
        g_Log.Write(-1, "Error : CDXGUIScreenManager::ProcStartDialog() : StartDialog == NULL \n");
        start.Release(true);
        return false;
    }
    const auto& controls = dialog->m_Controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        CDX9KelGUIControl* c = controls[i].get();
        if (c->m_iType == GUI_CONTROL_TYPE_IMAGE) {
            DrawStartControl(c, nullptr, static_cast<int>(i));
            if (m_StartWait(kStartImageMs)) {
                // A player who closes the window or stops the program is not
                // kept waiting for the pictures left.
                g_Log.Write(LOG_INFO, "CDXGUIScreenManager::ProcStartDialog() : a quit ends the start pictures\n");
                break;
            }
        } else if (c->m_iType == GUI_CONTROL_TYPE_TEXT) {
            CDX9KelGUIControl* image = nullptr;
            // Only when the text is second to last and the last control is an image is that image
            // shown beneath it; the loop's next step then draws the image alone and waits on it.
            // Example: with controls image, text, image (size 3), at i 1 the check i + 2 == 3
            // holds, so the image at index 2 goes under the text.
            if (i + 2 == controls.size() && controls[i + 1]->m_iType == GUI_CONTROL_TYPE_IMAGE) {
                image = controls[i + 1].get();
                image->m_bVisible = true;
            }
            DrawStartControl(c, image, static_cast<int>(i));
        }
    }
    // The start screen gives way: keys and clicks given while the pictures
    // showed were meant for no screen, and the first screen must not take
    // them as its own (a key or button still held stays held). A quit stays.
    Platform::ScreenSet();
    // With true, the start dialogs are removed from the GUI together with the temporary screen.
    start.Release(true);
    return true;
}

// Each non-empty line of screens.slt names one screen. Lines starting with '%' are skipped, and
// names are cut to kNameKeep characters before AddScreen, which ignores a name already present.
bool CDX9KelCIIScreenManager::LoadScreensList() {
    std::string full, text;
    if (!CDX9KelUtils::GetExeFolderPath(full, ScreenPath("screens.slt").c_str()) ||
        !CDX9KelUtils::ReadScreenFile(full, text)) {
        g_Log.Write(-1, "Error : CDXGUIScreenManager::LoadScreensList() : ScreensList == NULL \n");
        return false;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        // A line of at most 49 characters; a longer one reads as several.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::size_t take = std::min(end - at, kListLine);
        std::string line = text.substr(at, take);
        // Example: a 60-character line whose '\n' sits at position 60 is taken as 49 characters;
        // at stops at 49, not at end, so the remaining 11 become a line of their own. For "abc\n",
        // at reaches end at 3 and the step past the newline moves it to 4.
        at += take;
        if (at == end) ++at;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() || line[0] == '%') continue;
        AddScreen(line.substr(0, CDX9KelCIIScreen::kNameKeep));
    }
    return true;
}

// Size plus deletions rises by one per add and is unchanged by DeleteScreen, so the new id is
// above every live one. Example: ids 0, 1 and 2 with 1 deleted leave two screens and one deletion,
// so the next id is 3. A duplicate name gives -1 and adds nothing.
int CDX9KelCIIScreenManager::AddScreen(const std::string& name) {
    if (FindScreenId(name) >= 0) return -1;
    const int id = static_cast<int>(m_Screens.size()) + m_iDeletedScreens;
    m_Screens.push_back(std::make_unique<CDX9KelCIIScreen>(this, name, id));
    return id;
}

// With no deletions a screen's id equals its index, so the direct check answers at once; after
// deletions the scan finds the shifted screen, and an unknown id gives -1.
int CDX9KelCIIScreenManager::GetScreenIndex(int id) const {
    if (id >= 0 && id < static_cast<int>(m_Screens.size()) && m_Screens[static_cast<std::size_t>(id)]->m_iID == id)
        return id;
    for (std::size_t i = 0; i < m_Screens.size(); ++i)
        if (m_Screens[i]->m_iID == id) return static_cast<int>(i);
    return -1;
}

CDX9KelCIIScreen* CDX9KelCIIScreenManager::GetScreenById(int id) const {
    const int i = GetScreenIndex(id);
    return i < 0 ? nullptr : m_Screens[static_cast<std::size_t>(i)].get();
}

// Clears the active id if the deleted screen was active, leaving no screen active; later screens
// move down one index but keep their ids.
bool CDX9KelCIIScreenManager::DeleteScreen(int id) {
    const int i = GetScreenIndex(id);
    if (i < 0) return false;
    if (m_iActiveScreen == id) m_iActiveScreen = -1;
    m_Screens[static_cast<std::size_t>(i)]->Release(true);
    m_Screens.erase(m_Screens.begin() + i);
    ++m_iDeletedScreens;
    return true;
}

// An unknown id leaves the current screen active and returns false; otherwise the old screen is
// deactivated before the new one is activated.
bool CDX9KelCIIScreenManager::SetActiveScreen(int id) {
    CDX9KelCIIScreen* next = GetScreenById(id);
    if (!next) return false;
    if (CDX9KelCIIScreen* active = GetScreenById(m_iActiveScreen)) active->SetActive(false);
    next->SetActive(true);
    m_iActiveScreen = id;
    // Every screen change passes here: input queued before the new screen's
    // first frame is shown was meant for no screen of it.
    Platform::ScreenSet();
    return true;
}

bool CDX9KelCIIScreenManager::SetActiveScreenByName(const std::string& name) {
    return SetActiveScreen(FindScreenId(name));
}

// Compares the name cut to kFileKeep + 1 characters with each screen's name, and the first match
// wins.
CDX9KelCIIScreen* CDX9KelCIIScreenManager::GetScreen(const std::string& name) const {
    for (const auto& s : m_Screens)
        if (s->m_strName == name.substr(0, CDX9KelCIIScreen::kFileKeep + 1)) return s.get();
    return nullptr;
}

int CDX9KelCIIScreenManager::FindScreenId(const std::string& name) const {
    const CDX9KelCIIScreen* s = GetScreen(name);
    return s ? s->m_iID : -1;
}

// An unknown name gives a default ScreenDefault, whose fontId is -1.
ScreenDefault CDX9KelCIIScreenManager::GetFont(const std::string& name) const {
    for (const ScreenDefault& d : m_Fonts)
        if (d.name == name) return d;
    return ScreenDefault{};
}

// file is left untouched when the key is not found.
bool CDX9KelCIIScreenManager::GetDefaultTexture(const std::string& key, std::string& file) const {
    for (const ScreenDefault& d : m_Textures)
        if (d.name == key) {
            file = d.file;
            return true;
        }
    return false;
}

std::string CDX9KelCIIScreenManager::GetDefaultEffect(const std::string& key) const {
    for (const ScreenDefault& d : m_Effects)
        if (d.name == key) return d.file;
    return {};
}

// Proc runs over a copy of the pointers so m_Screens can grow during a Proc without upsetting this
// loop; screens added then are first processed on the next Update.
void CDX9KelCIIScreenManager::Update() {
    std::vector<CDX9KelCIIScreen*> screens;
    for (const auto& s : m_Screens) screens.push_back(s.get());
    for (CDX9KelCIIScreen* s : screens) s->Proc();
}

// Screens are released with false, so unlike DeleteScreen their GUI dialogs are not deleted;
// m_iDeletedScreens is not reset, so ids of screens added afterwards start at its value.
void CDX9KelCIIScreenManager::Release() {
    m_Fonts.clear();
    m_Textures.clear();
    m_Effects.clear();
    for (auto& s : m_Screens) s->Release(false);
    m_Screens.clear();
    m_iActiveScreen = -1;
}

} // namespace Vorna2
