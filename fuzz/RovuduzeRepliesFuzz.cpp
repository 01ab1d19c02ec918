// Feeds arbitrary text to the osteoporosis-analysis service's reply readers, as the analysis and
// as the settings reply: each must fill its record or raise one of ours (a refused date, a
// member that is no number, a settings member of the wrong kind), never crash, leak, hang or let
// a parser error of the library escape. What reads as settings answers every look-up, and the
// texts of an analysis that was read build a result and a request document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiJsonHalConvertor.h"
#include "cloud/rovuduze/RovuduzeResultTexts.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const TRovuduzeApiJsonHalConvertor convertor;
    TRovuduzeSettings settings;
    try {
        convertor.ReadSettings(text, settings);
        for (int i = 0; i < settings.Texts.Count(); ++i) settings.Text(settings.Texts[i]);
    } catch (const EJsonParseException&) {
    }
    TRovuduzeOpAnalysis analysis;
    try {
        convertor.ReadOpAnalysis(text, analysis);
    } catch (const EConvertError&) {
        return 0;
    } catch (const EJsonParseException&) {
        return 0;
    }
    RovuduzeValueText(analysis);
    try {
        RovuduzeResultNotes("ID", settings, analysis);
    } catch (const ERovuduzeError&) {
    }
    TRovuduzeOpAnalysisCreate request;
    request.patientReference = analysis.patientReference;
    request.gender = analysis.gender;
    request.image.filename = analysis.image.filename;
    const std::string document = convertor.OpAnalysisCreateDocument(request);
    if (document.empty()) __builtin_trap();
    return 0;
}
