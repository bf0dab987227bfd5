/*
 * Builds the battle program's two-page settings sheet and runs it as the whole program. The
 * constructor resolves one settings path that the video and sound pages both write to. SaveAll
 * writes the video page, then the sound page. RunGfxconfig warns at once when no path could be
 * resolved, shows the sheet modally and saves only on OK.
 */
#include "tools/gfxconfig/CGfxconfigDlg.h"
#include "tools/common/EngineIni.h"
#include "tools/ui/ToolUi.h"

#include <wx/bookctrl.h>

namespace VornaTools {

CGfxconfigDlg::CGfxconfigDlg(wxWindow* parent, const std::string& programFolder, DisplayBackend backend)
    : m_render(std::move(backend)) {
    // Both pages share one path: they resolve it by the same rule.
    m_szPath = UserSettingsPath(programFolder, &m_szFailedFolder);
    // Create must come before the pages, since they are made as children of the book control that
    // Create builds.
    Create(parent, wxID_ANY, kGfxconfigTitle);
    SetIcons(ToolIcons());
    CreateButtons(wxOK | wxCANCEL);
    m_pVideo = new CPropPageVideo(GetBookCtrl(), m_szPath, m_render);
    m_pSound = new CPropPageSound(GetBookCtrl(), m_szPath);
    GetBookCtrl()->AddPage(m_pVideo, "Video Settings", true);
    GetBookCtrl()->AddPage(m_pSound, "Sound Settings");
    LayoutDialog();
}

bool CGfxconfigDlg::SaveAll() {
    if (m_szPath.empty()) return false;
    // The && stops at the first failing page, so a failed video save leaves the sound keys
    // unwritten.
    return m_pVideo->SaveSettings() && m_pSound->SaveSettings();
}

int RunGfxconfig(const std::string& programFolder, DisplayBackend backend) {
    auto* dlg = new CGfxconfigDlg(nullptr, programFolder, std::move(backend));
    if (dlg->SettingsPath().empty())
        ShowToolMessage(Text("The settings folder \"" + dlg->FailedFolder() +
                             "\" cannot be created. The settings cannot be saved."),
                        "Error", wxICON_ERROR);
    int code = 0;
    // Cancel, or a save that succeeds, keeps exit code 0; only a failed save after OK gives 1.
    if (dlg->ShowModal() == wxID_OK && !dlg->SaveAll()) {
        if (dlg->SettingsPath().empty()) {
            ShowToolMessage("The settings are not saved: there is no settings folder.", "Error", wxICON_ERROR);
        } else {
            const std::string text = SettingsNotWrittenText(dlg->SettingsPath());
            LogToolLine(text);
            ShowToolMessage(Text(text), "Error", wxICON_ERROR);
        }
        code = 1;
    }
    dlg->Destroy();
    return code;
}

} // namespace VornaTools
