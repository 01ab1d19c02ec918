// The stand-in for the Vatech acquisition program: appends its argument vector (one argument a
// line) to "argv.txt" in the folder named by OB_FAKE_VATECH_DIR and does what its first argument
// asks, one action after another:
//   bmp <image file> <width> <height> <pixel size mm>  a gray BMP, upright samples growing in
//                                                       reading order, and its ".TAG" file
//   dcm <image file> <tag> <spacing text>             a small DICOM file with that spacing
//                                                       element ("0018,1164" ...) or none ("-")
//   ct <folder> <count>                                <count> new "slice<n>.dcm" files
// Also copies the patient ini file named by OB_FAKE_VATECH_INI (when set) to "patient.ini" there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put16(std::string& Out, uint16_t V) { Out.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(std::string& Out, uint32_t V) { Out.append(reinterpret_cast<const char*>(&V), 4); }

void WriteBmp(const std::string& File, int W, int H, double PixelMm)
{
    const int stride = (W + 3) & ~3;
    std::string bmp = "BM";
    Put32(bmp, uint32_t(54 + 1024 + stride * H));
    Put32(bmp, 0);
    Put32(bmp, 54 + 1024);
    Put32(bmp, 40);
    Put32(bmp, uint32_t(W));
    Put32(bmp, uint32_t(H));
    Put16(bmp, 1);
    Put16(bmp, 8);
    for (int i = 0; i < 6; ++i) Put32(bmp, i == 4 || i == 5 ? 256 : 0);
    for (int i = 0; i < 256; ++i) bmp += std::string{char(i), char(i), char(i), 0};
    // Rows bottom first, as the file format keeps them.
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; ++x) bmp += char((255 * (y * W + x)) / (W * H - 1));
        bmp.append(size_t(stride - W), '\0');
    }
    std::ofstream(File, std::ios::binary) << bmp;
    std::string tag = "[Version]1[Calibration]";
    std::string value(5, 'c');
    value.append(reinterpret_cast<const char*>(&PixelMm), 8);
    value.append(reinterpret_cast<const char*>(&PixelMm), 8);
    tag += value + "[End]";
    std::string tagFile = File.substr(0, File.rfind('.')) + ".TAG";
    std::ofstream(tagFile, std::ios::binary) << tag;
}

void Element(std::string& Out, uint16_t Group, uint16_t Element, const char* Vr, const std::string& Value)
{
    Put16(Out, Group);
    Put16(Out, Element);
    Out += Vr;
    std::string v = Value;
    if (v.size() % 2 != 0) v += (std::strcmp(Vr, "UI") == 0 ? '\0' : ' ');
    Put16(Out, uint16_t(v.size()));
    Out += v;
}

void WriteDicom(const std::string& File, const std::string& Tag, const std::string& Spacing)
{
    std::string out(128, '\0');
    out += "DICM";
    std::string meta;
    Element(meta, 0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    Put16(out, 0x0002);
    Put16(out, 0x0000);
    out += "UL";
    Put16(out, 4);
    Put32(out, uint32_t(meta.size()));
    out += meta;
    if (Tag != "-") {
        const uint16_t group = uint16_t(std::strtoul(Tag.substr(0, 4).c_str(), nullptr, 16));
        const uint16_t element = uint16_t(std::strtoul(Tag.substr(5, 4).c_str(), nullptr, 16));
        Element(out, group, element, "DS", Spacing);
    }
    std::ofstream(File, std::ios::binary) << out;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = std::getenv("OB_FAKE_VATECH_DIR");
    const std::string folder = dir != nullptr ? dir : ".";
    {
        std::ofstream log(folder + "/argv.txt", std::ios::app);
        for (int i = 0; i < argc; ++i) log << argv[i] << '\n';
        log << "--\n";
    }
    if (const char* ini = std::getenv("OB_FAKE_VATECH_INI")) {
        std::ifstream in(ini, std::ios::binary);
        std::ofstream(folder + "/patient.ini", std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The actions one after another, each with its own arguments.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "bmp" && i + 4 < args.size()) {
            WriteBmp(args[i + 1], std::atoi(args[i + 2].c_str()), std::atoi(args[i + 3].c_str()), std::atof(args[i + 4].c_str()));
            i += 5;
        } else if (args[i] == "dcm" && i + 3 < args.size()) {
            WriteDicom(args[i + 1], args[i + 2], args[i + 3]);
            i += 4;
        } else if (args[i] == "ct" && i + 2 < args.size()) {
            for (int n = 0; n < std::atoi(args[i + 2].c_str()); ++n)
                std::ofstream(args[i + 1] + "/slice" + std::to_string(n) + ".dcm", std::ios::binary) << "slice " << n;
            i += 3;
        } else {
            ++i;
        }
    }
    return 0;
}
