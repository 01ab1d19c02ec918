// Feeds arbitrary quick-guide name patterns, as the database's settings may hold them, to the
// pattern expansion and the quick guide's search over a small documentation folder that holds a
// guide, a program, and a link to a file outside. Nothing may crash or hang, and a guide that is
// offered must be a document inside the folder.
//
// The first two bytes are the language code, the rest is the stored pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mainwindow/HelpFileNames.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/rtl/SysUtils.h"

using namespace orbenta;
namespace fs = std::filesystem;

namespace {

// The folder made once per run: <temp>/doc with Manuals/ObQuickGuide_X_enu.pdf, Manuals/run.sh and
// Manuals/link.pdf pointing at <temp>/outside.pdf.
const fs::path& DocFolder()
{
    static const fs::path folder = [] {
        static const fuzzing::TScratchFolder scratch("ob-fuzz-guide");
        const fs::path& root = scratch.Path;
        const fs::path doc = root / "doc";
        fs::create_directories(doc / "Manuals");
        std::ofstream(doc / "Manuals/ObQuickGuide_X_enu.pdf") << "%PDF-1.4\n";
        std::ofstream(doc / "Manuals/run.sh") << "#!/bin/sh\n";
        std::ofstream(root / "outside.pdf") << "%PDF-1.4\n";
        std::error_code ec;
        fs::create_symlink(root / "outside.pdf", doc / "Manuals/link.pdf", ec);
        return fs::canonical(doc);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const std::string language(reinterpret_cast<const char*>(data), 2);
    const std::string stored(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string pattern = QuickGuidePattern(stored);
    (void)ExpandPathVariables(pattern,
                              [&language](const std::string& Name) { return HelpFileNameVariable(language, Name); });
    const auto guide = FindQuickGuide(DocFolder().string(), pattern, language);
    if (!guide || !guide->Found) return 0;
    std::error_code ec;
    const fs::path real = fs::canonical(guide->FileName, ec);
    const std::string extension = LowerCase(real.extension().string());
    const fs::path relative = real.lexically_relative(DocFolder());
    if (ec || relative.empty() || *relative.begin() == ".." || (extension != ".pdf" && extension != ".html"))
        __builtin_trap();
    return 0;
}
