// Linked only into the test, benchmark and fuzz programs of a build tree: they find the helper
// programs, the sound module and the network module where the build made them. The program itself
// never gets this (HelperProgramFile).
#include <cstring>

extern "C" const char* ObBuildTreeHelperProgram(const char* Name)
{
    if (std::strcmp(Name, "ObHdPhotoDecoder") == 0) return OB_HDPHOTO_DECODER_BUILD_PATH;
    if (std::strcmp(Name, "ObEmfToSvg") == 0) return OB_EMF_CONVERTER_BUILD_PATH;
    if (std::strcmp(Name, "libObQtSound.so") == 0) return OB_QT_SOUND_BUILD_PATH;
    if (std::strcmp(Name, "libObQtNetwork.so") == 0) return OB_QT_NETWORK_BUILD_PATH;
    return nullptr;
}
