// The DICOM files of the reader benchmarks: small intra-oral images in the three uncompressed
// encodings (explicit VR little and big endian, implicit VR) with a few dozen short elements, a
// sequence and 8 KB of pixels, written into a temporary folder and removed with the set.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta::dicom_bench {

// Writes elements of one encoding (explicit VR, little or big endian, or implicit VR).
class TWriter {
public:
    // The encoding is fixed for the writer's life, so a file that mixes encodings needs one writer
    // for each part, joined through their bytes.
    TWriter(bool explicitVr, bool bigEndian) : explicit_(explicitVr), big_(bigEndian) {}
    void U16(uint16_t v)
    {
        const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>(v >> 8);
        bytes += big_ ? std::string{hi, lo} : std::string{lo, hi};
    }
    void U32(uint32_t v)
    {
        // The halves must swap here as well as the bytes inside U16: 0x11223344 becomes 11 22 33
        // 44 in big endian and 44 33 22 11 in little endian.
        if (big_) {
            U16(static_cast<uint16_t>(v >> 16));
            U16(static_cast<uint16_t>(v));
        } else {
            U16(static_cast<uint16_t>(v));
            U16(static_cast<uint16_t>(v >> 16));
        }
    }
    void Header(uint32_t tag, const char* vr, uint32_t length)
    {
        // A tag is two 16-bit numbers, group first in both byte orders, so U32 would not do:
        // 0x00080060 in little endian is 08 00 60 00, where U32 would give 60 00 08 00.
        U16(static_cast<uint16_t>(tag >> 16));
        U16(static_cast<uint16_t>(tag));
        // Implicit VR drops the type code and has a 32-bit length for every element.
        if (!explicit_) return U32(length);
        bytes += vr;
        const std::string v = vr;
        // In explicit VR these types take two reserved zero bytes and a 32-bit length; the rest
        // take a 16-bit length, so their values must stay below 65536 bytes.
        if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT" || v == "UC" || v == "UR") {
            U16(0);
            U32(length);
        } else {
            U16(static_cast<uint16_t>(length));
        }
    }
    void Text(uint32_t tag, const char* vr, std::string value, char pad = ' ')
    {
        // DICOM values have even length, and the header must count the pad: a UID of 19 characters
        // is written as 20 bytes. UIDs are padded with a zero byte, other text with a space.
        if (value.size() % 2) value += pad;
        Header(tag, vr, static_cast<uint32_t>(value.size()));
        bytes += value;
    }
    void Us(uint32_t tag, uint16_t value)
    {
        Header(tag, "US", 2);
        U16(value);
    }
    std::string bytes;

private:
    bool explicit_;
    bool big_;
};

inline std::string MakeFile(int index)
{
    // The order must agree with the flags given to the data set's writer below: index % 3 is 0 for
    // explicit little endian, 1 for implicit, 2 for explicit big endian.
    static const char* kSyntaxes[] = {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2", "1.2.840.10008.1.2.2"};
    const char* syntax = kSyntaxes[index % 3];
    // The meta group is explicit little endian whatever the data set uses. It is built apart
    // because its byte count has to be written ahead of it.
    TWriter meta(true, false);
    meta.Header(0x00020001, "OB", 2);
    // The explicit size keeps both bytes; without it the string would end at the leading zero.
    meta.bytes += std::string("\0\1", 2);
    meta.Text(0x00020002, "UI", "1.2.840.10008.5.1.4.1.1.1.1", '\0');
    meta.Text(0x00020003, "UI", Format("1.2.826.0.1.3680043.10.1.%d", index), '\0');
    meta.Text(0x00020010, "UI", syntax, '\0');
    TWriter file(true, false);
    file.bytes = std::string(128, '\0') + "DICM";
    file.Header(0x00020000, "UL", 4);
    file.U32(static_cast<uint32_t>(meta.bytes.size()));
    file.bytes += meta.bytes;

    TWriter ds(index % 3 != 1, index % 3 == 2);
    ds.Text(0x00080005, "CS", "ISO_IR 100");
    ds.Text(0x00080008, "CS", "ORIGINAL\\PRIMARY");
    ds.Text(0x00080016, "UI", "1.2.840.10008.5.1.4.1.1.1.1", '\0');
    ds.Text(0x00080018, "UI", Format("1.2.826.0.1.3680043.10.1.%d", index), '\0');
    ds.Text(0x00080020, "DA", "20240229");
    ds.Text(0x00080023, "DA", "20240229");
    ds.Text(0x00080030, "TM", "103000");
    ds.Text(0x00080033, "TM", Format("1030%.2d.250", index % 60));
    ds.Text(0x00080060, "CS", "IO");
    ds.Text(0x00080070, "LO", "Orbenta Test Sensor");
    ds.Text(0x00080090, "PN", "Smith^Anna");
    // A referenced-image sequence with two items of undefined length.
    ds.Header(0x00081140, "SQ", 0xFFFFFFFF);
    for (int item = 0; item < 2; ++item) {
        // Item and delimiter tags carry no VR even in explicit encodings, so they bypass Header,
        // which would add one.
        ds.U16(0xFFFE);
        ds.U16(0xE000);
        ds.U32(0xFFFFFFFF);
        ds.Text(0x00081150, "UI", "1.2.840.10008.5.1.4.1.1.1.1", '\0');
        ds.Text(0x00081155, "UI", Format("1.2.826.0.1.3680043.10.2.%d.%d", index, item), '\0');
        ds.U16(0xFFFE);
        ds.U16(0xE00D);
        ds.U32(0);
    }
    ds.U16(0xFFFE);
    ds.U16(0xE0DD);
    ds.U32(0);
    ds.Text(0x00100010, "PN", Format("Patient^Number%d", index));
    ds.Text(0x00100020, "LO", Format("P%.6d", index));
    ds.Text(0x00100030, "DA", "19800101");
    ds.Text(0x00100040, "CS", "F");
    ds.Text(0x00181164, "DS", "0.0185\\0.0185");
    // Ten successive files share a study and five a series: file 12 is in study 1 and series 2.
    ds.Text(0x0020000D, "UI", Format("1.2.826.0.1.3680043.10.3.%d", index / 10), '\0');
    ds.Text(0x0020000E, "UI", Format("1.2.826.0.1.3680043.10.4.%d", index / 5), '\0');
    ds.Text(0x00200013, "IS", Format("%d", index));
    ds.Us(0x00280002, 1);
    ds.Text(0x00280004, "CS", "MONOCHROME2");
    ds.Us(0x00280010, 64);
    ds.Us(0x00280011, 64);
    ds.Text(0x00280030, "DS", "0.0185\\0.0185");
    ds.Us(0x00280100, 16);
    ds.Us(0x00280101, 12);
    ds.Us(0x00280102, 11);
    ds.Us(0x00280103, 0);
    ds.Text(0x00281050, "DS", "2048");
    ds.Text(0x00281051, "DS", "4096");
    // The length follows from the 64 rows, 64 columns and 16 allocated bits declared above; change
    // them together.
    ds.Header(0x7FE00010, "OW", 64 * 64 * 2);
    // Both bytes of a pixel are equal, so the data needs no swapping for big endian: index 3 gives
    // 0x0303 either way.
    ds.bytes += std::string(64 * 64 * 2, static_cast<char>(index));
    return file.bytes + ds.bytes;
}

struct TFileSet {
    std::filesystem::path folder;
    std::vector<std::string> files;

    explicit TFileSet(int Count)
    {
        // The process id keeps benchmark programs running at the same time apart; two sets alive
        // in one process would share the folder, and the first destroyed would empty it.
        folder = std::filesystem::temp_directory_path() / Format("ob_bench_dicom_%d", static_cast<int>(getpid()));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < Count; ++i) {
            const std::string path = (folder / Format("image%.4d.dcm", i)).string();
            const std::string bytes = MakeFile(i);
            TFileStream out(path, fmCreate);
            out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            files.push_back(path);
        }
    }
    ~TFileSet()
    {
        // With an error code the removal reports failure without a filesystem exception, which
        // would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The benchmark program's main: Prepare writes the files before any timing.
inline int RunBenchmarks(int argc, char** argv, void (*Prepare)())
{
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so anything left over is a mistake and ends
    // the run before files are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace orbenta::dicom_bench
