// The plug-in note as binutils' readelf shows it, for tests that judge our note reader by it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/ToolRunner.h"
#include "platform/win/PluginNote.h"

namespace orbenta::testing_support {

// The bytes of "description data" of the note in our section; Owner is "Orbenta" when readelf
// names that owner there.
inline std::string ReadelfNoteBytes(const std::string& Path, std::string& Owner)
{
    const auto readelf = RunToolCapture({OB_READELF, "-n", "--wide", Path});
    EXPECT_EQ(0, readelf.ExitCode) << readelf.Output;
    std::istringstream lines(readelf.Output);
    bool inSection = false;
    std::string bytes;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Displaying notes found in:", 0) == 0) {
            inSection = line.find(ObPluginNoteSection) != std::string::npos;
            continue;
        }
        if (!inSection) continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Orbenta") Owner = first;
        if (const size_t at = line.find("description data:"); at != std::string::npos) {
            std::istringstream hex(line.substr(at + 17));
            for (std::string byte; hex >> byte;) bytes += char(std::stoi(byte, nullptr, 16));
        }
    }
    return bytes;
}

// The four texts of the note as readelf shows it, split at their NUL bytes.
inline std::vector<std::string> ReadelfNoteTexts(const std::string& Path)
{
    std::string owner;
    const std::string bytes = ReadelfNoteBytes(Path, owner);
    std::vector<std::string> texts;
    std::string text;
    for (const char c : bytes) {
        if (c != '\0') {
            text += c;
            continue;
        }
        texts.push_back(text);
        text.clear();
    }
    return texts;
}

}  // namespace orbenta::testing_support
