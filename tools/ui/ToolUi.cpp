/*
 * Gives the dialog programs their shared pieces. It provides message boxes that a hook can
 * redirect and a log line on standard error. Its icon set and banner come from one drawing
 * routine. Its entry checks folder lengths before handing over to wxWidgets.
 */
#include "tools/ui/ToolUi.h"

#include "platform/os/Paths.h"
#include "tools/common/EngineIni.h"

#include <wx/dcmemory.h>

#include <cstdio>

namespace VornaTools {

namespace {
// A function-local static, so the hook exists on first use whatever the order of static
// initialisation.
MessageHook& Hook() {
    static MessageHook hook;
    return hook;
}

// Sea, a horizon and a hull: drawn, so the programs carry no image files.
wxBitmap DrawPicture(int width, int height) {
    wxBitmap bmp(width, height, 24);
    wxMemoryDC dc(bmp);
    // The horizon sits at 11/20 of the height: for the 90-pixel banner, 90*11/20 = 49, so the sky
    // fills rows 0 to 48.
    const int horizon = height * 11 / 20;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(118, 160, 204)));
    dc.DrawRectangle(0, 0, width, horizon);
    dc.SetBrush(wxBrush(wxColour(22, 58, 104)));
    dc.DrawRectangle(0, horizon, width, height - horizon);
    // The minimums keep the hull and deckhouse visible in the 16-pixel icon, where the hull is 9
    // wide and 2 high and the deckhouse 1 wide.
    const int hullW = width * 3 / 5, hullH = std::max(2, height / 8);
    const int x0 = (width - hullW) / 2, y0 = horizon - hullH;
    const wxPoint hull[] = {{x0, y0}, {x0 + hullW, y0}, {x0 + hullW * 9 / 10, horizon}, {x0 + hullW / 10, horizon}};
    dc.SetBrush(wxBrush(wxColour(52, 44, 40)));
    dc.DrawPolygon(4, hull);
    dc.DrawRectangle(x0 + hullW * 2 / 5, y0 - hullH, std::max(1, hullW / 5), hullH);
    // The bitmap is released from the DC before it is returned and copied into an icon.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}
} // namespace

void ShowToolMessage(const wxString& text, const wxString& caption, long iconStyle, wxWindow* parent) {
    const wxString title = caption.empty() && wxTheApp ? wxTheApp->GetAppName() : caption;
    if (Hook()) {
        Hook()(text, title);
        return;
    }
    wxMessageBox(text, title, wxOK | iconStyle, parent);
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void LogToolLine(const std::string& text) {
    const wxString name = wxTheApp ? wxTheApp->GetAppName() : wxString("tool");
    std::fprintf(stderr, "%s : %s\n", name.utf8_str().data(), text.c_str());
    std::fflush(stderr);
}

wxIconBundle ToolIcons() {
    wxIconBundle icons;
    for (int size : {16, 32, 48}) {
        wxIcon icon;
        icon.CopyFromBitmap(DrawPicture(size, size));
        icons.AddIcon(icon);
    }
    return icons;
}

wxBitmap BannerBitmap(int width, int height) { return DrawPicture(width, height); }

int RunToolProgram(int argc, char** argv, UserDataFolderUse userData) {
    Platform::FolderTooLong tooLong = Platform::CheckFolderLengths(false);
    // The per-user folder is checked only after the program's own folder passes, and only for
    // programs that follow folders.ini.
    if (tooLong == Platform::FolderTooLong::None && userData == UserDataFolderUse::AsConfigured)
        tooLong = Platform::CheckFolderLengths(UsesUserDataFolder(Platform::ProgramFolder()));
    if (tooLong != Platform::FolderTooLong::None) {
        std::fprintf(stderr, "%s\n", Platform::FolderTooLongLine(tooLong).c_str());
        return 1;
    }
    return wxEntry(argc, argv);
}

} // namespace VornaTools
