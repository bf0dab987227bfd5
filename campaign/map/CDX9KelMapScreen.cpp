/*
 * Binds the named dialogs of a loaded screen to this map screen's dialog slots and control
 * pointers, then fills those controls from ship and unit data. Bind clears earlier bindings
 * through Unbind, then passes each screen entry to BindDialog, which finds the slot in kDialogs,
 * fetches the dialog from the GUI manager and walks its controls in order with ControlWalk,
 * checking each control's kind. A failed dialog has its slot cleared, and Bind stops there. After
 * binding, the Show, Hide, Fill and hint methods update visibility, texts, colours and button
 * states, and most of them do nothing when their dialog or control is not bound. PlaceHint is the
 * exception: it expects m_UnitDescription to be bound, so its callers check that first.
 */
#include "campaign/map/CDX9KelMapScreen.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIStateBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace Vorna2;

namespace VornaCampaign {

namespace {

// Starts every error line written while dialogs are being bound.
constexpr const char* kPrefix = "Error : CDX9KelGameMap::SetMapScreen : ";

// Gives the suffix for a message about a control of the wrong kind, naming the kind that was
// expected. An unlisted type gets a generic suffix.
const char* TypeText(int type) {
    switch (type) {
    case GUI_CONTROL_TYPE_SCROLLBAR: return " is not GUI_CONTROL_TYPE_SCROLLBAR\n";
    case GUI_CONTROL_TYPE_STATEBAR: return " is not GUI_CONTROL_TYPE_STATEBAR\n";
    case GUI_CONTROL_TYPE_BUTTON: return " is not GUI_CONTROL_TYPE_BUTTON\n";
    case GUI_CONTROL_TYPE_TEXT: return " is not GUI_CONTROL_TYPE_TEXT\n";
    case GUI_CONTROL_TYPE_RADIOLIST: return " is not GUI_CONTROL_TYPE_RADIOLIST\n";
    case GUI_CONTROL_TYPE_IMAGE: return " is not GUI_CONTROL_TYPE_IMAGE\n";
    case GUI_CONTROL_TYPE_LISTBOX: return " is not GUI_CONTROL_TYPE_LISTBOX\n";
    case GUI_CONTROL_TYPE_EDITBOX: return " is not GUI_CONTROL_TYPE_EDITBOX\n";
    default: return " is of another type\n";
    }
}

// Takes a dialog's controls in file order, skipping the parts of other
// controls, and checks each one's kind. The first fault is logged once.
class ControlWalk {
public:
    // The walk stores both text pointers without copying them, so they must stay alive for as long
    // as the walk does. endedText is logged when the controls run out, and typeText when a control
    // has the wrong kind.
    ControlWalk(CDX9KelGUIDialog* dialog, const char* endedText, const char* typeText)
        : m_pDialog(dialog), m_szEnded(endedText), m_szType(typeText) {}

    // Skips up to `count` leading images (backgrounds).
    void SkipImages(int count) {
        // Stops without failing at the first control that is not an image, or at the end of the
        // dialog, so a dialog with no background loses nothing. Skipped images do not count
        // towards m_iTaken.
        for (int i = 0; i < count; ++i) {
            const int next = m_pDialog->GetNextControl(m_iPos);
            if (next < 0 || Control(next)->m_iType != GUI_CONTROL_TYPE_IMAGE) return;
            m_iPos = next;
        }
    }

    // T is reached by static_cast alone, so the caller must pass the T that matches `type`.
    template <class T>
    T* Take(int type, const char* typeText = nullptr) {
        // Once one Take has failed, every later Take returns null without logging. Each walk
        // therefore writes at most one message, and callers check Ok() once at the end.
        if (!m_bOk) return nullptr;
        const int next = m_pDialog->GetNextControl(m_iPos);
        if (next < 0) {
            // The number logged is the count of controls taken so far. For example, a Movement
            // dialog that holds only a background and three controls logs "...ended on Control :3"
            // on the fourth Take.
            g_Log.Write(LOG_ERROR, "%s%s%i%s", kPrefix, m_szEnded, m_iTaken, "\n");
            m_bOk = false;
            return nullptr;
        }
        CDX9KelGUIControl* c = Control(next);
        // A check button is accepted wherever a button is asked for.
        const bool kindOk = c->m_iType == type || (type == GUI_CONTROL_TYPE_BUTTON &&
                                                   c->m_iType == GUI_CONTROL_TYPE_CHECKBUTTON);
        if (!kindOk) {
            // A typeText passed to this call replaces the walk's default text for this one message
            // only.
            g_Log.Write(LOG_ERROR, "%s%s%i%s", kPrefix, typeText ? typeText : m_szType, m_iTaken, TypeText(type));
            m_bOk = false;
            return nullptr;
        }
        // The position advances only on success, so after a failure the walk stays on the last
        // good control.
        m_iPos = next;
        ++m_iTaken;
        return static_cast<T*>(c);
    }

    // Counts the controls left without taking them.
    int CountLeft() const {
        // Counts from the current position without moving it, so a caller can test the size of a
        // dialog before taking anything.
        int n = 0;
        for (int i = m_pDialog->GetNextControl(m_iPos); i >= 0; i = m_pDialog->GetNextControl(i)) ++n;
        return n;
    }
    bool Ok() const { return m_bOk; }

private:
    // The index from GetNextControl goes straight into m_Controls, and the stored pointer is
    // returned.
    CDX9KelGUIControl* Control(int index) const { return m_pDialog->m_Controls[static_cast<std::size_t>(index)].get(); }

    CDX9KelGUIDialog* m_pDialog;
    const char* m_szEnded;
    const char* m_szType;
    // The value -1 means the walk is before the first control, so the first GetNextControl call
    // returns the first control.
    int m_iPos = -1;
    // Counts only controls accepted by Take, not skipped images, and numbers the error messages.
    int m_iTaken = 0;
    // Once false, this flag never becomes true again for this walk.
    bool m_bOk = true;
};

// Links a screen entry name to the member slot it fills, through a pointer to member. It also
// holds the message logged when the GUI has no dialog for the entry's id.
struct DialogName {
    const char* name;
    MapScreenDialog CDX9KelMapScreen::*member;
    const char* nullText;
};

// Names not in this table are ignored by BindDialog. ShipParamRadio, MapEnd, AIActionTime,
// FinishMov, GlobalMap and MapMenu have no control walk, so binding them fills only their slot.
const DialogName kDialogs[] = {
    {"Movement", &CDX9KelMapScreen::m_Movement, "Map Screen Dialog Movement is not loaded\n"},
    {"MapControl", &CDX9KelMapScreen::m_MapControl, "Map Screen Control Dialog is not loaded\n"},
    {"Icons", &CDX9KelMapScreen::m_Icons, "Map Screen Icons Dialog is not loaded\n"},
    {"IconsFlags", &CDX9KelMapScreen::m_IconsFlags, "Map Screen Flags Icons Dialog is not loaded\n"},
    {"UnitDescription", &CDX9KelMapScreen::m_UnitDescription, "Map Screen Unit Description Dialog is not loaded\n"},
    {"ShipParamRadio", &CDX9KelMapScreen::m_ShipParamRadio, "Map Screen ShipParamRadio Dialog is not loaded\n"},
    {"ShipGuns", &CDX9KelMapScreen::m_ShipGuns, "Map Screen Guns Dialog is not loaded\n"},
    {"ShipParts", &CDX9KelMapScreen::m_ShipParts, "Map Screen ShipParts Dialog is not loaded\n"},
    {"ShipWater", &CDX9KelMapScreen::m_ShipWater, "Map Screen ShipWater Dialog is not loaded\n"},
    {"ShipFire", &CDX9KelMapScreen::m_ShipFire, "Map Screen ShipFire Dialog is not loaded\n"},
    {"MapEnd", &CDX9KelMapScreen::m_MapEnd, "Map Screen Borders Dialog is not loaded\n"},
    {"AIActionTime", &CDX9KelMapScreen::m_AIActionTime, "Map Screen AI Action Time Dialog is not loaded\n"},
    {"FinishMov", &CDX9KelMapScreen::m_FinishMov, "Map FinishMov Dialog is not loaded\n"},
    {"GlobalMap", &CDX9KelMapScreen::m_GlobalMap, "Map Screen Global Map Dialog is not loaded\n"},
    {"GlobalMapControls", &CDX9KelMapScreen::m_GlobalMapControls,
     "Map Screen Global Map Controls Dialog is not loaded\n"},
    {"MapMenu", &CDX9KelMapScreen::m_MapMenu, "Map Screen MapMenu Dialog is not loaded\n"},
    {"SaveMenu", &CDX9KelMapScreen::m_SaveMenu, "Map Screen SaveMenu Dialog is not loaded\n"},
    {"MissionEnd", &CDX9KelMapScreen::m_MissionEnd, "Map Screen Mission End Dialog is not loaded\n"},
    {"MissionFailed", &CDX9KelMapScreen::m_MissionFailed, "Map Screen Mission Failed Dialog is not loaded\n"},
    {"MoveNotice", &CDX9KelMapScreen::m_MoveNotice, "Map Screen Move Notice Dialog is not loaded\n"},
};

// Gives the track length in pixels along the bar's axis: the rect's height for a vertical bar, its
// width otherwise.
int BarLength(const CDX9KelGUIScrollBar* bar) {
    return bar->m_bVertical ? bar->m_Rect.bottom - bar->m_Rect.top : bar->m_Rect.right - bar->m_Rect.left;
}

// Null is skipped. The text is also made visible by default, so a gun text hidden by FillShipGuns
// shows again the next time it is filled.
void SetText(CDX9KelGUIText* text, const std::string& value, bool visible = true) {
    if (!text) return;
    text->SetText(value);
    text->m_bVisible = visible;
}

void SetTextColour(CDX9KelGUIText* text, DWORD colour) {
    if (text) text->SetColor(colour);
}

// Applies the colour and also keeps it in m_dwSavedColour.
void SetImageColour(CDX9KelGUIImage* image, DWORD colour) {
    if (!image) return;
    image->SetColor(colour);
    image->m_dwSavedColour = colour;
}

// Writes printf-style into a 256-byte buffer. vsnprintf cuts longer output short and ends it with
// a null, so the string holds at most 255 characters. The attribute lets the compiler check the
// arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The percent of `value` in `whole`, 0 for a whole that is not positive.
int Percent(float value, float whole) {
    // The negated test also catches a NaN whole, which fails every comparison.
    if (!(whole > 0.0f)) return 0;
    // The result is truncated toward zero. For example, 30 of 120 gives 25, and 199.9 of 200 gives
    // 99.95, which becomes 99. A value larger than the whole gives more than 100, and a negative
    // value gives a negative percent.
    const float p = value / whole * 100.0f;
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::trunc(p));
}

} // namespace

// A null screen returns false with no log and leaves the current bindings untouched.
bool CDX9KelMapScreen::Bind(CDX9KelCIIScreen* screen, CDX9KelGUIManager* gui) {
    if (screen == nullptr) return false;
    g_Log.Write(LOG_INFO, "CDX9KelGameMap::SetMapScreen\n");
    // Clears the old bindings before anything else, so a Bind that fails later leaves nothing from
    // the previous screen behind.
    Unbind();
    m_pScreen = screen;
    m_pGUI = gui;
    // The screen and GUI pointers are already stored at this point, even though this failure
    // leaves every slot empty.
    if (screen->GetEntries().empty() || gui == nullptr) {
        g_Log.Write(LOG_ERROR, "Error : CDX9KelGameMap::SetMapScreen : Map Screen is not loaded\n");
        return false;
    }
    // The first dialog that fails stops the loop. Dialogs bound before it stay bound, and later
    // ones are not bound.
    for (const auto& entry : screen->GetEntries())
        if (!BindDialog(entry->name, entry->dialogId)) return false;
    return true;
}

// Assigns a default-constructed screen over this one, which resets every pointer and slot. The
// five damage texts and the accuracy, handicap and global-map texts are copied across first, so
// they survive rebinding.
void CDX9KelMapScreen::Unbind() {
    CDX9KelMapScreen fresh;
    for (int i = 0; i < 5; ++i) fresh.m_sDamage[i] = m_sDamage[i];
    fresh.m_sAccuracy = m_sAccuracy;
    fresh.m_sHandicap = m_sHandicap;
    fresh.m_sGlobalMapUnitDesc = m_sGlobalMapUnitDesc;
    *this = fresh;
}

// An unknown name returns true, so dialogs outside kDialogs never stop Bind. A known name whose
// GUI dialog is missing, or whose controls fail the walk, returns false with its slot cleared.
bool CDX9KelMapScreen::BindDialog(const std::string& name, int id) {
    const DialogName* which = nullptr;
    for (const DialogName& d : kDialogs)
        if (name == d.name) which = &d;
    if (which == nullptr) return true;
    // Resolves the table's pointer to member to the actual MapScreenDialog inside this object.
    MapScreenDialog& slot = this->*(which->member);
    CDX9KelGUIDialog* dialog = m_pGUI->GetDialog(id);
    if (dialog == nullptr) {
        g_Log.Write(LOG_ERROR, "%s%s", kPrefix, which->nullText);
        return false;
    }
    // The slot is filled before the walk so that fail can clear it again on any failure below.
    slot.m_pDialog = dialog;
    slot.m_iId = id;
    bool ok = true;
    auto fail = [&] {
        slot = MapScreenDialog{};
        return false;
    };

    // The Movement layout after the background is rudder bar, speed display, speed bar, then four
    // buttons: go, stop, detach and rudder centre.
    if (name == "Movement") {
        ControlWalk w(dialog, "Movement Dialog ended on Control :", "Movement Dialog Control ");
        w.SkipImages(1);
        m_pRudder = w.Take<CDX9KelGUIScrollBar>(GUI_CONTROL_TYPE_SCROLLBAR);
        m_pSpeedDisplay = w.Take<CDX9KelGUIStateBar>(GUI_CONTROL_TYPE_STATEBAR);
        m_pSpeed = w.Take<CDX9KelGUIScrollBar>(GUI_CONTROL_TYPE_SCROLLBAR);
        m_pGo = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pStop = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pDetach = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pRudderCentre = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        if (!w.Ok()) return fail();
        // For example, a rudder bar 105 pixels wide gives RudderMaximum(105) = 96, and the bar is
        // then centred at 48.
        const int rudderMax = RudderMaximum(BarLength(m_pRudder));
        m_pRudder->SetMaxPosition(rudderMax);
        // A bar too short for the maximum keeps an even one, so that its
        // middle is a straight course.
        if (m_pRudder->m_iMaximum % 2 != 0) m_pRudder->SetMaxPosition(m_pRudder->m_iMaximum - 1);
        // The middle of the maximum the bar took (a short track keeps less).
        m_pRudder->SetPosition(m_pRudder->m_iMaximum / 2, true);
        // Gives the speed bar a range of its length minus 10, never below 0.
        m_pSpeed->SetMaxPosition(std::max(0, BarLength(m_pSpeed) - 10));
        // The stop button starts hidden.
        ShowButton(m_pStop, false);
    } else if (name == "MapControl") {
        ControlWalk w(dialog, "Map Control Dialog ended on Control :", "Map Control Dialog Control ");
        w.SkipImages(1);
        m_pTurnText = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        m_pEndTurn = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pGlobalMapButton = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pMenuButton = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        ok = w.Ok();
    } else if (name == "Icons") {
        ControlWalk w(dialog, "Icons Dialog ended on Control :", "Icons Dialog Control ");
        w.SkipImages(1);
        m_pIconList = w.Take<CDX9KelGUIRadioList>(GUI_CONTROL_TYPE_RADIOLIST);
        ok = w.Ok();
    } else if (name == "IconsFlags") {
        ControlWalk w(dialog, "Flags Icons Dialog ended on Control :", "Flags Icons Dialog Control ");
        // Too few flags is refused without a message.
        if (w.CountLeft() < kIconFlags) return fail();
        for (int i = 0; i < kIconFlags && w.Ok(); ++i) m_pIconFlags[i] = w.Take<CDX9KelGUIImage>(GUI_CONTROL_TYPE_IMAGE);
        ok = w.Ok();
    } else if (name == "UnitDescription") {
        ControlWalk w(dialog, "Unit Description Dialog ended on Control :", "Unit Description Dialog Control ");
        w.SkipImages(1);
        // Only the first control of this dialog uses its own type text in the wrong-kind message.
        m_pUnitName = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT, "Unit Description Dialog Control 1 ");
        m_pUnitCondition = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        ok = w.Ok();
    } else if (name == "ShipGuns") {
        ControlWalk w(dialog, "Guns Dialog ended on Control :", "Guns Dialog Control ");
        // This dialog has two leading images. After them come the group radio list, the tower
        // texts, the hull gun texts and the gunpowder text, each array filled in index order.
        w.SkipImages(2);
        m_pGunGroups = w.Take<CDX9KelGUIRadioList>(GUI_CONTROL_TYPE_RADIOLIST);
        for (auto& t : m_pTowerText) t = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        for (auto& t : m_pHullGunText) t = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        m_pGunpowderText = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        ok = w.Ok();
        // FillShipGuns pairs group g with button g, so the radio list must hold exactly kGunGroups
        // buttons. The log reuses the ended text with the button count.
        if (ok && m_pGunGroups->m_Buttons.size() != kGunGroups) {
            g_Log.Write(LOG_ERROR, "%s%s%i%s", kPrefix, "Guns Dialog ended on Control :",
                        static_cast<int>(m_pGunGroups->m_Buttons.size()), "\n");
            ok = false;
        }
    } else if (name == "ShipParts" || name == "ShipWater" || name == "ShipFire") {
        // The message texts are built from the dialog name. The strings outlive the walk below, so
        // the c_str pointers it stores stay valid.
        const std::string ended = name + " Dialog ended on Control :";
        const std::string type = name + " Dialog Control ";
        // The three dialogs share one layout: a background, kHullParts images, then kHullParts
        // texts. The name picks which pair of arrays is filled.
        CDX9KelGUIImage** images = name == "ShipParts" ? m_pPartImages : name == "ShipWater" ? m_pWaterImages : m_pFireImages;
        CDX9KelGUIText** texts = name == "ShipParts" ? m_pPartTexts : name == "ShipWater" ? m_pWaterTexts : m_pFireTexts;
        ControlWalk w(dialog, ended.c_str(), type.c_str());
        w.SkipImages(1);
        for (int i = 0; i < kHullParts; ++i) images[i] = w.Take<CDX9KelGUIImage>(GUI_CONTROL_TYPE_IMAGE);
        for (int i = 0; i < kHullParts; ++i) texts[i] = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        ok = w.Ok();
    } else if (name == "GlobalMapControls") {
        ControlWalk w(dialog, "Global Map Controls Dialog ended on Control :", "Global Map Controls Dialog Control ");
        w.SkipImages(1);
        // The dialog's own button is not bound.
        w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        for (auto& b : m_pPlayerMarkers) b = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        for (auto& b : m_pAIMarkers) b = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        ok = w.Ok();
    } else if (name == "SaveMenu") {
        ControlWalk w(dialog, "SaveMenu Dialog ended on Control :", "SaveMenu Dialog Control ");
        w.SkipImages(1);
        m_pSaveList = w.Take<CDX9KelGUIListBox>(GUI_CONTROL_TYPE_LISTBOX, "Map Screen SaveMenu Dialog Control ");
        m_pSaveName = w.Take<CDX9KelGUIEditBox>(GUI_CONTROL_TYPE_EDITBOX);
        m_pSaveButton = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        for (auto& t : m_pSaveInfo) t = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        ok = w.Ok();
    } else if (name == "MissionEnd") {
        ControlWalk w(dialog, "End Dialog Dialog ended on Control :", "Map Screen Mission End Dialog Control ");
        w.SkipImages(1);
        m_pContinue = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        ok = w.Ok();
    } else if (name == "MissionFailed") {
        ControlWalk w(dialog, "Mission Failed Dialog Dialog ended on Control :",
                      "Map Screen Mission Failed Dialog Control ");
        w.SkipImages(1);
        m_pRetry = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        m_pClose = w.Take<CDX9KelGUIButton>(GUI_CONTROL_TYPE_BUTTON);
        ok = w.Ok();
    } else if (name == "MoveNotice") {
        ControlWalk w(dialog, "Move Notice Dialog ended on Control :", "Move Notice Dialog Control ");
        w.SkipImages(1);
        m_pMoveNoticeText = w.Take<CDX9KelGUIText>(GUI_CONTROL_TYPE_TEXT);
        ok = w.Ok();
    }
    // Any failure in a branch above ends here with the slot cleared and false returned.
    return ok ? true : fail();
}

// Removes 10 from the length, never going below 0, and rounds an odd result up to even. For
// example, 105 gives 95 and then 96. Any length of 10 or less gives 0.
int CDX9KelMapScreen::RudderMaximum(int length) {
    int m = std::max(0, length - 10);
    if (m % 2 != 0) ++m;
    return m;
}

// Returns at once if the dialog is unbound or already visible, so the GUI manager is asked only
// when visibility actually changes.
void CDX9KelMapScreen::Show(const MapScreenDialog& d) const {
    if (d.m_pDialog == nullptr || d.m_pDialog->m_bVisible) return;
    m_pGUI->SetDialogVisible(d.m_iId, true);
}

void CDX9KelMapScreen::Hide(const MapScreenDialog& d) const {
    if (d.m_pDialog == nullptr || !d.m_pDialog->m_bVisible) return;
    m_pGUI->SetDialogVisible(d.m_iId, false);
}

// Returns false when either the dialog or its text is unbound. The text is set before the dialog
// is shown.
bool CDX9KelMapScreen::ShowMoveNotice(const std::string& text) const {
    if (m_MoveNotice.m_pDialog == nullptr || m_pMoveNoticeText == nullptr) return false;
    m_pMoveNoticeText->SetText(text);
    Show(m_MoveNotice);
    return true;
}

// Returns an empty string when the text control is not bound.
std::string CDX9KelMapScreen::GetMoveNoticeText() const {
    std::string text;
    if (m_pMoveNoticeText != nullptr) m_pMoveNoticeText->GetText(&text);
    return text;
}

bool CDX9KelMapScreen::IsVisible(const MapScreenDialog& d) const {
    return d.m_pDialog != nullptr && d.m_pDialog->m_bVisible;
}

// Also makes the dialog active when it was already visible, which brings it to the top.
void CDX9KelMapScreen::ShowOnTop(const MapScreenDialog& d) const {
    if (d.m_pDialog == nullptr) return;
    Show(d);
    m_pGUI->SetActiveDialog(d.m_iId);
}

void CDX9KelMapScreen::SetProc(const MapScreenDialog& d, bool proc) const {
    if (d.m_pDialog != nullptr) m_pGUI->SetDialogProc(d.m_iId, proc);
}

// A hidden button never counts as pressed, whatever its state.
bool CDX9KelMapScreen::IsPressed(const CDX9KelGUIButton* button) {
    return button != nullptr && button->m_bVisible && button->m_iState == ButtonPressed;
}

void CDX9KelMapScreen::ShowButton(CDX9KelGUIButton* button, bool visible) {
    if (button != nullptr) button->SetVisible(visible);
}

// Calls MouseLeave first, then writes the same state to m_iState, m_iRequested and the mirror, if
// there is one, so all three agree.
void CDX9KelMapScreen::SetButtonState(CDX9KelGUIButton* button, int state) {
    if (button == nullptr) return;
    button->MouseLeave();
    button->m_iState = state;
    button->m_iRequested = state;
    if (button->m_pMirror) *button->m_pMirror = state;
}

// The colour is kept in m_dwImageColour for GetButtonColour and is also applied to the button's
// image part, if it has one.
void CDX9KelMapScreen::SetButtonColour(CDX9KelGUIButton* button, DWORD colour) {
    if (button == nullptr) return;
    button->m_dwImageColour = colour;
    button->SetColor(colour);
    if (button->m_pImagePart) SetImageColour(button->m_pImagePart, colour);
}

// Returns 0 for a null button.
DWORD CDX9KelMapScreen::GetButtonColour(const CDX9KelGUIButton* button) {
    return button != nullptr ? button->m_dwImageColour : 0;
}

void CDX9KelMapScreen::SetTurnText(unsigned round, unsigned roundsCount) {
    // For example, round 3 of 12 shows "3/12". Both values are cast to int to match %i.
    if (m_pTurnText) m_pTurnText->SetText(Format("%i/%i", static_cast<int>(round), static_cast<int>(roundsCount)));
}

// Flags are matched to icons by index, and icons past the end of `flags` are hidden. For example,
// {ICON_FLAG_CAN_MOVE, ICON_FLAG_MOVED} makes icon 0 green, icon 1 pink and hides the rest. A
// visible flag of any other value keeps its current colour.
void CDX9KelMapScreen::SetIconFlags(const std::vector<int>& flags) {
    if (m_IconsFlags.m_pDialog == nullptr) return;
    for (int i = 0; i < kIconFlags; ++i) {
        CDX9KelGUIImage* image = m_pIconFlags[i];
        if (image == nullptr) continue;
        const int flag = i < static_cast<int>(flags.size()) ? flags[static_cast<std::size_t>(i)] : ICON_FLAG_HIDDEN;
        image->m_bVisible = flag != ICON_FLAG_HIDDEN;
        if (flag == ICON_FLAG_STRANDED) SetImageColour(image, MapColour::kGrey);
        if (flag == ICON_FLAG_CAN_MOVE) SetImageColour(image, MapColour::kGreen);
        if (flag == ICON_FLAG_MOVED) SetImageColour(image, MapColour::kPink);
    }
}

// Returns -1 when the gun group list is not bound.
int CDX9KelMapScreen::GetSelectedGunGroup() const { return m_pGunGroups != nullptr ? m_pGunGroups->m_iSelected : -1; }

void CDX9KelMapScreen::ClearGunSelection() {
    if (m_pGunGroups != nullptr) m_pGunGroups->SetSelection(-1);
}

// The selection is cleared first. Groups 0 and 1 come from the first two entries of
// m_stdvMGTowers, and groups from 2 on come from m_stdvDesignParts at index g-2. A group with no
// matching part is shown disabled and grey.
void CDX9KelMapScreen::FillShipGuns(const BattleDataBlock* ship) {
    if (m_pGunGroups == nullptr || ship == nullptr) return;
    m_pGunGroups->SetSelection(-1);
    for (int g = 0; g < kGunGroups; ++g) {
        const PartRecord* part = nullptr;
        if (g < 2) {
            if (static_cast<std::size_t>(g) < ship->m_stdvMGTowers.size()) part = &ship->m_stdvMGTowers[static_cast<std::size_t>(g)];
        } else if (static_cast<std::size_t>(g - 2) < ship->m_stdvDesignParts.size()) {
            part = &ship->m_stdvDesignParts[static_cast<std::size_t>(g - 2)];
        }
        CDX9KelGUIButton* button = static_cast<std::size_t>(g) < m_pGunGroups->m_Buttons.size()
                                       ? m_pGunGroups->m_Buttons[static_cast<std::size_t>(g)]
                                       : nullptr;
        // The first two groups write to tower texts, and the remaining groups to hull gun texts at
        // g-2.
        CDX9KelGUIText* text = g < 2 ? m_pTowerText[g] : m_pHullGunText[g - 2];
        // Only the first gun of a part decides whether the group can shoot and whether it is
        // ready, while the count covers every gun in the part.
        if (part != nullptr && !part->m_stdvGuns.empty() && part->m_stdvGuns[0].m_bCanShoot != 0) {
            const GunRecord& gun = part->m_stdvGuns[0];
            const int count = static_cast<int>(part->m_stdvGuns.size());
            const std::string name = RecordText(gun.m_szName);
            if (gun.m_bReady != 0) {
                SetButtonState(button, ButtonNormal);
                SetButtonColour(button, MapColour::kGreen);
                // For example, a ready part holding three guns named X shows "X 3/3". The same
                // part when not ready shows "X 0/3" in pink.
                SetText(text, Format("%s %i/%i", name.c_str(), count, count));
            } else {
                if (m_pGunGroups->m_iSelected == g) m_pGunGroups->SetSelection(-1);
                SetButtonState(button, ButtonDisabled);
                SetButtonColour(button, MapColour::kPink);
                SetText(text, Format("%s %i/%i", name.c_str(), 0, count));
            }
        } else {
            SetButtonState(button, ButtonDisabled);
            SetButtonColour(button, MapColour::kGrey);
            if (text) text->m_bVisible = false;
        }
    }
    SetText(m_pGunpowderText, Format("%i", static_cast<int>(ship->m_iGunpowder)));
}

// For example, a condition of 75 is yellow, and 20 or any negative value is red.
DWORD PartConditionColour(int c) {
    if (c >= 90) return MapColour::kGreen;
    if (c >= 60) return MapColour::kYellow;
    if (c >= 30) return MapColour::kOrange;
    return MapColour::kRed;
}

// A full 100 gives grey, and each band of 20 below it gives a different fixed colour, down to the
// last band below 20.
DWORD PartWaterColour(int s) {
    if (s >= 100) return MapColour::kGrey;
    if (s >= 80) return 0xffaabeff;
    if (s >= 60) return 0xff82a0ff;
    if (s >= 40) return 0xff5a78ff;
    if (s >= 20) return 0xff325aff;
    return 0xff003cff;
}

DWORD PartFireColour(int s) {
    if (s >= 100) return MapColour::kGrey;
    if (s >= 80) return 0xffffc8b4;
    if (s >= 60) return 0xffffa587;
    if (s >= 40) return 0xffff825a;
    if (s >= 20) return 0xffff5f2d;
    return 0xffff3c00;
}

float PartWaterWeight(const PartRecord& part) { return part.m_fWaterWeight; }

// Fails unless the ship has exactly kHullParts design parts. For example, a damage of 45 on a
// durability of 150 is 30%, so the condition is 70, the colour is yellow and the text is "30%". A
// damage of 300 on 150 is 200%, which is red and shown as "100%".
bool CDX9KelMapScreen::FillShipParts(const BattleDataBlock* ship) {
    if (m_ShipParts.m_pDialog == nullptr || ship == nullptr || ship->m_stdvDesignParts.size() != kHullParts) return false;
    for (int i = 0; i < kHullParts; ++i) {
        const PartRecord& p = ship->m_stdvDesignParts[static_cast<std::size_t>(i)];
        const int damage = Percent(p.m_fDamage, p.m_fDurability);
        SetImageColour(m_pPartImages[i], PartConditionColour(100 - damage));
        SetText(m_pPartTexts[i], Format("%i%s", std::min(100, damage), "%"));
    }
    return true;
}

// The text shows the water percent itself, with no cap at 100. For example, a water weight of 30
// on a buoyancy of 120 is 25%, so s is 75, which takes the band for 60 and above. A buoyancy of
// zero or below gives s = 100, which is grey and shown as "0%".
bool CDX9KelMapScreen::FillShipWater(const BattleDataBlock* ship) {
    if (m_ShipWater.m_pDialog == nullptr || ship == nullptr || ship->m_stdvDesignParts.size() != kHullParts) return false;
    for (int i = 0; i < kHullParts; ++i) {
        const PartRecord& p = ship->m_stdvDesignParts[static_cast<std::size_t>(i)];
        const int s = 100 - Percent(PartWaterWeight(p), p.m_fBuoyancy);
        SetImageColour(m_pWaterImages[i], PartWaterColour(s));
        SetText(m_pWaterTexts[i], Format("%i%s", 100 - s, "%"));
    }
    return true;
}

// Works like the water view, but uses fire strength against durability. For example, a strength of
// 50 on a durability of 200 is 25%, so s is 75 and the text is "25%".
bool CDX9KelMapScreen::FillShipFire(const BattleDataBlock* ship) {
    if (m_ShipFire.m_pDialog == nullptr || ship == nullptr || ship->m_stdvDesignParts.size() != kHullParts) return false;
    for (int i = 0; i < kHullParts; ++i) {
        const PartRecord& p = ship->m_stdvDesignParts[static_cast<std::size_t>(i)];
        const int s = 100 - Percent(p.m_fFireStrength, p.m_fDurability);
        SetImageColour(m_pFireImages[i], PartFireColour(s));
        SetText(m_pFireTexts[i], Format("%i%s", 100 - s, "%"));
    }
    return true;
}

// The grade indexes the five m_sDamage texts. Only a full 100 gives grade 0. For example, 95 gives
// 1, 45 gives 3, and any negative value gives 4.
int CDX9KelMapScreen::DamageGrade(int c) {
    if (c >= 100) return 0;
    if (c >= 90) return 1;
    if (c >= 60) return 2;
    if (c >= 30) return 3;
    return 4;
}

// Grades 0 and 1 share green. Any grade above 3 is red.
DWORD CDX9KelMapScreen::DamageGradeColour(int grade) {
    switch (grade) {
    case 0:
    case 1: return MapColour::kGreen;
    case 2: return MapColour::kYellow;
    case 3: return MapColour::kOrange2;
    default: return MapColour::kRed;
    }
}

// Places the dialog 32 pixels below the cursor, then shows it on top. The dialog pointer is used
// without a null check, so every caller checks m_UnitDescription first.
void CDX9KelMapScreen::PlaceHint(const POINT& cursor) const {
    CDX9KelGUIDialog* d = m_UnitDescription.m_pDialog;
    d->MoveTo(cursor.x, cursor.y + 32);
    ShowOnTop(m_UnitDescription);
}

// Shows the name in the given colour, with the damage text for the condition's grade below it in
// that grade's colour.
bool CDX9KelMapScreen::ShowUnitHint(const POINT& cursor, const std::string& name, DWORD colour, int condition) {
    if (m_UnitDescription.m_pDialog == nullptr) return false;
    PlaceHint(cursor);
    SetTextColour(m_pUnitName, colour);
    SetText(m_pUnitName, name);
    const int grade = DamageGrade(condition);
    SetTextColour(m_pUnitCondition, DamageGradeColour(grade));
    SetText(m_pUnitCondition, m_sDamage[grade]);
    return true;
}

// Also requires the gun groups to be bound. For example, a hitChance of 65 shows the accuracy text
// followed by ": 65%" in amber.
bool CDX9KelMapScreen::ShowTargetInfo(const POINT& cursor, const std::string& name, int hitChance) {
    if (m_UnitDescription.m_pDialog == nullptr || m_pGunGroups == nullptr) return false;
    PlaceHint(cursor);
    SetTextColour(m_pUnitName, MapColour::kRed);
    SetText(m_pUnitName, name);
    SetTextColour(m_pUnitCondition, MapColour::kAmber);
    SetText(m_pUnitCondition, Format("%s%s%i%s", m_sAccuracy.c_str(), ": ", hitChance, "%"));
    return true;
}

bool CDX9KelMapScreen::ShowBlockedHint(const POINT& cursor, const std::string& name) {
    if (m_UnitDescription.m_pDialog == nullptr) return false;
    PlaceHint(cursor);
    SetTextColour(m_pUnitName, MapColour::kRed);
    SetText(m_pUnitName, name);
    SetTextColour(m_pUnitCondition, MapColour::kRed);
    SetText(m_pUnitCondition, m_sHandicap);
    return true;
}

// A blocked line of fire goes to ShowBlockedHint, so it shows m_sHandicap rather than the text
// from RefusalText.
bool CDX9KelMapScreen::ShowRefusalHint(const POINT& cursor, const std::string& name, EFireRefusal refusal) {
    if (refusal == FIRE_LINE_BLOCKED) return ShowBlockedHint(cursor, name);
    if (m_UnitDescription.m_pDialog == nullptr) return false;
    PlaceHint(cursor);
    SetTextColour(m_pUnitName, MapColour::kRed);
    SetText(m_pUnitName, name);
    SetTextColour(m_pUnitCondition, MapColour::kRed);
    SetText(m_pUnitCondition, RefusalText(refusal));
    return true;
}

// FIRE_OK gives an empty string, two refusals share "Guns out of action", and a value outside the
// listed cases falls through to the empty string after the switch.
const char* CDX9KelMapScreen::RefusalText(EFireRefusal refusal) {
    switch (refusal) {
    case FIRE_OK: return "";
    case FIRE_NO_GROUP: return "Choose a gun group";
    case FIRE_LINE_BLOCKED: return "Line of fire blocked";
    case FIRE_NO_GUNS: return "No guns to fire";
    case FIRE_CANNOT_SHOOT:
    case FIRE_NO_BOMBARD_SPEED: return "Guns out of action";
    case FIRE_NOT_READY: return "Fired this turn";
    case FIRE_OUT_OF_RANGE: return "Out of range";
    case FIRE_OUTSIDE_ARC: return "Outside the arc";
    case FIRE_NO_CHANCE: return "No chance to hit";
    case FIRE_NO_POWDER: return "No powder";
    case FIRE_NO_SHELLS: return "No shells";
    }
    return "";
}

// Shows the name in the given colour, with m_sGlobalMapUnitDesc in yellow below it.
bool CDX9KelMapScreen::ShowGlobalMapHint(const POINT& cursor, const std::string& name, DWORD colour) {
    if (m_UnitDescription.m_pDialog == nullptr) return false;
    PlaceHint(cursor);
    SetTextColour(m_pUnitName, colour);
    SetText(m_pUnitName, name);
    SetTextColour(m_pUnitCondition, MapColour::kYellow);
    SetText(m_pUnitCondition, m_sGlobalMapUnitDesc);
    return true;
}

} // namespace VornaCampaign
