// The pictures the tests' Medigate writes: asymmetric, so that a turned or mirrored copy shows;
// where it is told what to do and what it records.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace orbenta::ObDrvAcqVideo::test {

// Where the stand-in finds its script and writes its files and what it was started with.
inline constexpr const char* FakeMedigateScriptVariable = "FAKE_MEDIGATE_SCRIPT";
inline constexpr const char* FakeMedigateFolderVariable = "FAKE_MEDIGATE_FOLDER";
inline constexpr const char* FakeMedigateRecordVariable = "FAKE_MEDIGATE_RECORD";

// Grey: brighter to the right and downwards.
inline uint8_t FakeMedigateGrey(int X, int Y) { return static_cast<uint8_t>(X * 2 + Y); }
// Colour: red to the right, green downwards, blue fixed.
inline uint8_t FakeMedigateColour(int X, int Y, int Channel)
{
    return static_cast<uint8_t>(Channel == 0 ? X * 4 : Channel == 1 ? Y * 5 : 40);
}

// How often the stand-in was started, from its record.
inline int FakeMedigateStarts(const std::string& Record)
{
    std::ifstream in(Record);
    int starts = 0;
    for (std::string line; std::getline(in, line);) starts += line == "started";
    return starts;
}

}  // namespace orbenta::ObDrvAcqVideo::test
