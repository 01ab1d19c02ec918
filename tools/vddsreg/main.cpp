// VddsRegTool [-q]: registers the program in VDDS_MMI.INI. Run by an installer or by hand; on a
// desktop its messages are boxes, without one (a package script) they go to standard error.
#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MessageBoxProvider.h"
#include "platform/win/ProgramFiles.h"
#include "tools/vddsreg/VddsRegTool.h"

namespace {

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QApplication> application;
    if (HasDisplay()) {
        application = std::make_unique<QApplication>(argc, argv);
        orbenta::InstallQtMessageDialogProvider();
    }
    return orbenta::RunVddsRegTool(std::vector<std::string>(argv + 1, argv + argc), orbenta::ExecutablePath());
}
