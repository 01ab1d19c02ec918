// Feeds arbitrary row values of the Scanora vendor database (lines of tab-separated values; a
// lone "\x01" is SQL null) through the mapping of rows to recordings and images over a small
// files folder. Every input must end without a crash, and a file an entry names must be a
// regular file inside the files folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraDatabase.h"

namespace fs = std::filesystem;

namespace {

const fs::path& FilesRoot()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-scanora-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const fs::path made(pattern);
        fs::create_directories(made / "files" / "P1");
        std::ofstream(made / "files" / "P1" / "ImageFile_G1_0.Tif") << "tiff";
        std::ofstream(made / "files" / "P1" / "ImageFile_G2_0.png") << "png";
        std::ofstream(made / "ImageFile_G3_0.Tif") << "outside";
        fs::create_directory_symlink(made, made / "files" / "up");
        return made;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const fs::path& root = FilesRoot();
    const std::string files = (root / "files").string();
    orbenta::odbc::TOdbcRows rows;
    rows.Columns = {"ImageGuid", "ImageTime", "DICOMImageUID", "DICOMSeriesUID", "Modality", "DICOMStudyUID", "MediaSubDirectory"};
    std::istringstream lines(std::string(reinterpret_cast<const char*>(Data), Size));
    std::string line;
    for (int count = 0; count < 64 && std::getline(lines, line); ++count) {
        std::vector<orbenta::odbc::TOdbcValue> row;
        std::istringstream fields(line);
        std::string field;
        while (row.size() < rows.Columns.size() && std::getline(fields, field, '\t'))
            row.push_back(field == "\x01" ? orbenta::odbc::TOdbcValue() : orbenta::odbc::TOdbcValue(field));
        rows.Rows.push_back(std::move(row));
    }
    const fs::path real = fs::canonical(files);
    for (size_t i = 0; i < rows.Rows.size(); ++i) {
        for (const bool png : {false, true}) {
            const orbenta::CtPlugin::TScanoraImage image = orbenta::CtPlugin::ScanoraImageFromRow(rows, i, files, png);
            if (image.File.empty()) {
                if (image.FileSize != 0) std::abort();
                continue;
            }
            if (fs::is_symlink(image.File) || !fs::is_regular_file(image.File)) std::abort();
            const std::string found = fs::canonical(image.File).string();
            if (found.rfind(real.string() + "/", 0) != 0) std::abort();
        }
    }
    return 0;
}
