// A stand-in for Medigate, the Winus 100D camera's program, in tests: appends a line "started"
// and then its arguments, one a line, to the file $FAKE_MEDIGATE_RECORD, then runs the script
// $FAKE_MEDIGATE_SCRIPT, writing DICOM files (made with dcmtk) into the folder
// $FAKE_MEDIGATE_FOLDER, and runs until SIGTERM. Script lines:
//   grey <name> <width> <height>      8-bit MONOCHROME2 secondary capture <name>
//   colour <name> <width> <height>    8-bit RGB secondary capture <name>
//   slowly <milliseconds>             the next file is written in two halves that far apart
//   sleep <milliseconds>
//   exit                              ends at once
#include <dcmtk/dcmdata/dctk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVideo/tests/FakeMedigatePicture.h"

namespace {

using namespace orbenta::ObDrvAcqVideo::test;

bool WriteDicom(const std::string& Path, bool Colour, int Width, int Height)
{
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    char uid[100];
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    data->putAndInsertString(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT));
    data->putAndInsertString(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT));
    data->putAndInsertString(DCM_Modality, "XC");
    data->putAndInsertUint16(DCM_SamplesPerPixel, Colour ? 3 : 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, Colour ? "RGB" : "MONOCHROME2");
    if (Colour) data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(Height));
    data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(Width));
    data->putAndInsertUint16(DCM_BitsAllocated, 8);
    data->putAndInsertUint16(DCM_BitsStored, 8);
    data->putAndInsertUint16(DCM_HighBit, 7);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    std::vector<Uint8> pixels;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if (!Colour) pixels.push_back(FakeMedigateGrey(x, y));
            for (int c = 0; Colour && c < 3; ++c) pixels.push_back(FakeMedigateColour(x, y, c));
        }
    data->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    return file.saveFile(Path.c_str(), EXS_LittleEndianExplicit).good();
}

// Made in a file of its own elsewhere and copied in, in two halves Pause apart when Pause > 0, as a program
// that writes its file in place does.
void WriteInto(const std::string& Folder, const std::string& Name, bool Colour, int Width, int Height, int PauseMs)
{
    std::string made = "/tmp/fake-medigate-XXXXXX";
    const int fd = ::mkstemp(made.data());
    if (fd < 0) return;
    ::close(fd);
    if (!WriteDicom(made, Colour, Width, Height)) {
        std::remove(made.c_str());
        return;
    }
    std::ifstream in(made, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(made.c_str());
    std::ofstream out(Folder + "/" + Name, std::ios::binary);
    const size_t half = PauseMs > 0 ? bytes.size() / 2 : bytes.size();
    out.write(bytes.data(), static_cast<std::streamsize>(half));
    out.flush();
    if (PauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    out.write(bytes.data() + half, static_cast<std::streamsize>(bytes.size() - half));
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* record = std::getenv(FakeMedigateRecordVariable)) {
        std::ofstream out(record, std::ios::app);
        out << "started\n";
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* folder = std::getenv(FakeMedigateFolderVariable);
    const char* script = std::getenv(FakeMedigateScriptVariable);
    if (folder != nullptr && script != nullptr) {
        std::ifstream in(script);
        int pause = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "exit") return 0;
            if (kind == "sleep" || kind == "slowly") {
                int ms = 0;
                words >> ms;
                if (kind == "slowly") pause = ms;
                else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            } else if (kind == "grey" || kind == "colour") {
                std::string name;
                int width = 0, height = 0;
                words >> name >> width >> height;
                WriteInto(folder, name, kind == "colour", width, height, std::exchange(pause, 0));
            }
        }
    }
    for (;;) ::pause();
}
