// legacyconfig: sets the campaign program's display mode and volumes in the
// "engine.ini" beside it.
#include "platform/os/Paths.h"
#include "tools/common/EngineIni.h"
#include "tools/legacyconfig/CDlgMain.h"
#include "tools/ui/ToolUi.h"

#include <wx/wx.h>

class CLegacyconfigApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("legacyconfig");
        return true;
    }
    int OnRun() override {
        std::string self(Platform::kMaxPathBytes + 1, '\0');
        std::string path;
        const DWORD n = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
        // A result of the buffer's whole size is a cut name: no path at all.
        if (n > 0 && n < self.size()) {
            self.resize(n);
            path = self.substr(0, self.rfind('/') + 1) + VornaTools::kEngineIni;
        }
        return VornaTools::RunLegacyconfig(path);
    }
};

wxIMPLEMENT_APP_NO_MAIN(CLegacyconfigApp);

// It keeps its settings beside itself and never uses the per-user data folder.
int main(int argc, char** argv) {
    return VornaTools::RunToolProgram(argc, argv, VornaTools::UserDataFolderUse::Never);
}
