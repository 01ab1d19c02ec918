// Files of the TIFF stack tests: multi-page TIFF files written with libtiff itself, every pixel
// given by one formula the independent readers can check, and NCI / CliniView descriptions.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/tests/TiffTestSupport.h"

namespace orbenta::tiffstack_files {

// The sample of a pixel; the same formula is in the pydicom check script.
inline uint16_t Sample(int page, int row, int column, int bits)
{
    return static_cast<uint16_t>((page * 131 + row * 17 + column * 3) % (bits == 8 ? 256 : 4096));
}

struct TStack {
    uint32_t Width = 37;
    uint32_t Height = 23;
    int Pages = 5;
    int Bits = 16;
    bool Tiled = false;
    std::string Description;  // on page 1 only; empty: none
};

// Writes the stack, one directory per page through the TIFF tests' fixture writer.
inline void WriteStack(const std::string& file, const TStack& stack)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (int page = 0; page < stack.Pages; ++page) {
        testing::TTiffFixture fixture;
        fixture.Width = stack.Width;
        fixture.Height = stack.Height;
        fixture.BitsPerSample = static_cast<uint16_t>(stack.Bits);
        fixture.Tiled = stack.Tiled;
        fixture.RowsPerStrip = 8;
        if (page == 0) fixture.Description = stack.Description;
        fixture.Sample = [&](uint32_t x, uint32_t y, uint32_t) {
            return Sample(page, static_cast<int>(y), static_cast<int>(x), stack.Bits) % (1u << std::min(stack.Bits, 16));
        };
        testing::WriteTiffDirectory(tiff, fixture);
    }
    TIFFClose(tiff);
}

struct TNciVolume {
    int Columns = 37;
    int Rows = 23;
    int Depth = 5;
    std::string Voxel = "0.2";
    std::string PixelType = "uint16";
    std::string Acquisition = R"(<acquisition date="2019-03-07" time="14:05:00"/>)";
    std::string PatientName = "Doe^Jane";
    std::string Index = R"( index="0")";
};

inline std::string NciDescription(const TNciVolume& v)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nci_image" + v.Index + " type=\"volume\">"
           "<patient name=\"" + v.PatientName + "\" id=\"P-17\"/>"
           "<device manufacturer=\"Palodex\" name=\"OP300\" SN=\"SN-42\"/><host/><program/>"
           "<pixeldata type=\"" + v.PixelType + "\" min_value=\"0\" max_value=\"4095\" high_bit=\"11\" bits_stored=\"12\""
           " rescale_intercept=\"-1024\" rescale_slope=\"1\"/>"
           "<volume><volume_size x=\"" + std::to_string(v.Columns) + "\" y=\"" + std::to_string(v.Rows) +
           "\" z=\"" + std::to_string(v.Depth) + "\"/>"
           "<voxel_size_mm x=\"" + v.Voxel + "\" y=\"" + v.Voxel + "\" z=\"" + v.Voxel + "\"/>"
           "<xray kv=\"90\" ma=\"8\" msec=\"2500.5\"/>" + v.Acquisition + "</volume></nci_image>";
}

// Runs a command line built from the tests' own paths: its output and error output, and its exit code.
inline std::string RunTool(const std::string& command, int* code = nullptr)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {};
    char buffer[4096];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    const int status = pclose(pipe);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A folder of its own below the temporary folder, removed with the object.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TTempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace orbenta::tiffstack_files
