// The file-database page's readers of outside input: the notes text of a companion file (any user
// of the practice may write one) and the URI list of files dropped from another program. The
// first byte chooses the reader. Reading never crashes; the notes come back as lines without line
// breaks that join to the text again, and a drop gives only non-empty local paths.
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/mainwindow/FileDatabasePage.h"
#include "app/mainwindow/PatientMediaFiles.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string joined;
        for (const std::string& line : ParseNotesText(input)) {
            if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
            joined += line;
        }
        std::string withoutBreaks;
        for (char c : input)
            if (c != '\r' && c != '\n') withoutBreaks += c;
        if (joined != withoutBreaks) __builtin_trap();
        return 0;
    }
    QMimeData dropped;
    dropped.setData("text/uri-list", QByteArray(input.data(), static_cast<qsizetype>(input.size())));
    for (const std::string& file : DroppedLocalFiles(dropped))
        if (file.empty() || file[0] != '/') __builtin_trap();
    return 0;
}
