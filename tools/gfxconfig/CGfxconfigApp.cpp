// gfxconfig: sets the battle program's display, quality and sound settings.
#include "platform/os/Paths.h"
#include "tools/gfxconfig/CGfxconfigDlg.h"
#include "tools/ui/ToolUi.h"

#include <wx/wx.h>

class CGfxconfigApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("gfxconfig");
        return true;
    }
    // One modal sheet, then the program ends.
    int OnRun() override { return VornaTools::RunGfxconfig(Platform::ProgramFolder()); }
};

wxIMPLEMENT_APP_NO_MAIN(CGfxconfigApp);

// The battle program's per-user data folder is used only where its
// "folders.ini" asks for it.
int main(int argc, char** argv) {
    return VornaTools::RunToolProgram(argc, argv, VornaTools::UserDataFolderUse::AsConfigured);
}
