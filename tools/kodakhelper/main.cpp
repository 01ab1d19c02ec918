// MxSensKodakHelper: the vendor's 2D processing of one X-ray image for the Kodak module.
#include <string>
#include <vector>

#include "platform/win/ProgramFiles.h"
#include "tools/kodakhelper/KodakHelperRun.h"

int main(int argc, char** argv)
{
    orbenta::MxSensKodakHelper::RunKodakHelper(std::vector<std::string>(argv + 1, argv + argc),
                                               orbenta::ExecutablePath());
    return 0;
}
