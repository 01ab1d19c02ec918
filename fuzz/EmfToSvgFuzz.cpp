// Feeds arbitrary bytes as an enhanced metafile to the metafile converter helper's conversion
// (libemf2svg behind the marking of texts), in process, and the SVG it gives to the program's
// check before rendering: every input must end in SVG text or a refusal, never in a crash, a leak
// or a hang. Whatever the check lets through must pass it again unchanged.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/ui/EmfToSvg.h"
#include "imaging/ui/SelfContainedSvg.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The check asks Qt's image readers what an inline picture is.
    static const bool ready = [] {
        static int argc = 1;
        static char name[] = "fuzz_emf_to_svg";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        return true;
    }();
    (void)ready;
    const std::string svg = ConvertEmfToSvg(std::span(data, size), 200, 100);
    if (svg.empty()) return 0;
    std::string checked;
    try {
        checked = SelfContainedSvg(svg);
    } catch (const Exception&) {
        return 0;
    }
    if (SelfContainedSvg(checked) != checked) __builtin_trap();
    return 0;
}
