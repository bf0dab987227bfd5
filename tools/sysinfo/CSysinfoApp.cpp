// sysinfo: support information, the battle log and the diagnostic program.
#include "platform/os/Paths.h"
#include "tools/sysinfo/CSysinfoDlg.h"
#include "tools/ui/ToolUi.h"

#include <wx/wx.h>

class CSysinfoApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("sysinfo");
        return true;
    }
    int OnRun() override {
        VornaTools::CSysinfoDlg dlg(nullptr, Platform::ProgramFolder());
        dlg.ShowModal();
        return 0;
    }
};

wxIMPLEMENT_APP_NO_MAIN(CSysinfoApp);

// The battle program's per-user data folder is used only where its
// "folders.ini" asks for it.
int main(int argc, char** argv) {
    return VornaTools::RunToolProgram(argc, argv, VornaTools::UserDataFolderUse::AsConfigured);
}
