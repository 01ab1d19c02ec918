/*
 * Turns a loaded capture library into a table of callable entry points and handles the image
 * blocks that library hands over. A caller first fills the table with Ccd38ResolveEntries and
 * refuses the library if a name comes back. An image then arrives as a header block naming a
 * second block with the pixels: Ccd38TakePixels empties the second, Ccd38FreeImageBlock releases
 * whatever is left. Nothing here keeps state between calls, so session and capture order are the
 * caller's concern.
 */
#include "plugins/xray_modules/MxSensCygnus3/Ccd38Library.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"

namespace orbenta::MxSensCygnus3 {
namespace {

// Target is overwritten even when the symbol is absent, so a table used before never keeps a
// pointer into an older library. A null Missing marks the entry as optional: its absence shows
// only as a null pointer.
template <class Entry>
void Resolve(void* Library, const char* Name, Entry& Target, std::vector<std::string>* Missing)
{
    Target = reinterpret_cast<Entry>(::dlsym(Library, Name));
    if (Target == nullptr && Missing != nullptr) Missing->emplace_back(Name);
}

}  // namespace

std::vector<std::string> Ccd38ResolveEntries(void* Library, TCcd38Entries& E)
{
    std::vector<std::string> missing;
    Resolve(Library, "CCD38LibStartSession", E.StartSession, &missing);
    Resolve(Library, "CCD38LibEndSession", E.EndSession, &missing);
    Resolve(Library, "CCD38LibCancelPendingCaptures", E.CancelPendingCaptures, &missing);
    Resolve(Library, "CCD38LibControlTestAndSimulation", E.ControlTestAndSimulation, &missing);
    Resolve(Library, "CCD38LibGetCaptureParameters", E.GetCaptureParameters, &missing);
    Resolve(Library, "CCD38LibSetCaptureParameters", E.SetCaptureParameters, &missing);
    // Not reported as missing, so each caller must test this pointer itself; Cr3OpenSession
    // rejects a library without it.
    Resolve(Library, "CCD38LibGetExtendedCaptureParameters", E.GetExtendedCaptureParameters, nullptr);
    Resolve(Library, "CCD38LibCaptureBitmapWithPostMessage", E.CaptureBitmapWithPostMessage, &missing);
    Resolve(Library, "CCD38LibCaptureRawImageWithPostMessage", E.CaptureRawImageWithPostMessage, &missing);
    Resolve(Library, "CCD38LibCaptureRawImageWithEventSignal", E.CaptureRawImageWithEventSignal, &missing);
    return missing;
}

std::string Cr3ErrorText(int32_t Code)
{
    // Indexed by the negated code, so the order is fixed: code -3 gives texts[3], "The capture
    // request was canceled". The 17 entries cover 0 to -16, and a new text needs the range test
    // below widened with it.
    static const char* const texts[] = {
        "Capture complete with no Errors",
        "Capture failure",
        "Request didn't have \"wait\" set",
        "The capture request was canceled",
        "Failed buffer allocation or lock",
        "File output was canceled",
        "Failed to open the output file",
        "The capture Session was aborted because the driver wasn't opened sucessfully",
        "The capture Session was aborted because a parameter wasn't set successfully",
        "The ReadFile call Failed",
        "Bad parameter to the test and simulation control entry Point",
        "Bad parameter given to the unit test function",
        "Timeout waiting for the Command shift register to Clear",
        "Timeout waiting for the data FIFO to Clear",
        "Timeout waiting for data interrupts",
        "Unknown unit test status",
        "No CCD38 Module cabled to the driver module",
    };
    if (Code == 1) return "Capture hasn't finished";
    if (Code == 2) return "Capture hasn't started";
    if (Code <= 0 && Code >= -16) return texts[-Code];
    return "unknown error code: " + std::to_string(Code);
}

void Ccd38FreeImageBlock(HMXBLOCK Image)
{
    if (Image == nullptr) return;
    if (auto* header = static_cast<TCr3CaptureHeader*>(MxBlockLock(Image))) {
        // The pixel block goes first, because its handle can be read only while the header block
        // is locked. A block too short to hold a whole header is freed without looking for a pixel
        // handle in it.
        if (MxBlockSize(Image) >= sizeof(TCr3CaptureHeader)) MxBlockFree(std::exchange(header->ImageData, nullptr));
        MxBlockUnlock(Image);
    }
    MxBlockFree(Image);
}

// Takes the pixel block out of Header at once and frees it whatever the outcome, so a second call
// for the same image finds no pixels. On false, Pixels keeps its former content.
bool Ccd38TakePixels(TCr3CaptureHeader& Header, std::vector<uint16_t>& Pixels)
{
    HMXBLOCK block = std::exchange(Header.ImageData, nullptr);
    bool complete = false;
    if (const auto* bytes = static_cast<const uint8_t*>(MxBlockLock(block))) {
        const int64_t size = static_cast<int64_t>(MxBlockSize(block));
        int64_t pixelBytes = 0;
        try {
            // The dimensions come from the library, so a size the gate refuses by throwing counts
            // as 0 bytes and the image as incomplete. An image of 1000 by 1500 pixels needs
            // 3,000,000 bytes.
            pixelBytes = Header.Width > 0 && Header.Height > 0
                             ? CheckedPixelBufferSize(Header.Width, Header.Height, 2, "Cygnus image")
                             : 0;
        } catch (const std::exception&) {
            pixelBytes = 0;
        }
        // The offset is checked first and then subtracted from the block size, which avoids a sum
        // that could overflow. With 3,000,000 pixel bytes in a block of 3,000,100, an offset of
        // 100 just fits and 102 does not.
        complete = pixelBytes > 0 && Header.OffsetToData >= 0 && Header.OffsetToData <= size &&
                   pixelBytes <= size - Header.OffsetToData;
        if (complete) {
            Pixels.resize(static_cast<size_t>(pixelBytes / 2));
            std::memcpy(Pixels.data(), bytes + Header.OffsetToData, static_cast<size_t>(pixelBytes));
        }
        MxBlockUnlock(block);
    }
    MxBlockFree(block);
    return complete;
}

std::string Ccd38CaptureProblemText(const TCr3CaptureHeader& H)
{
    return Format("Error: Cygnus image acquisition was ready but had a problem:\r\nCC=%d (0x%s, %s)\r\nLE=%d (0x%s, "
                    "%s)\r\nDTC=%d (0x%s)",
                    H.CompletionCode, IntToHex(H.CompletionCode, 8), Cr3ErrorText(H.CompletionCode), H.LastError,
                    IntToHex(H.LastError, 8), SysErrorMessage(H.LastError), H.DataTypeCode, IntToHex(H.DataTypeCode, 4));
}

std::string FileVersionText(const std::string& Path)
{
    // Only the file name goes into the text, without its folder. The reason ReadPluginNote gives
    // for a failure is dropped, so an absent file and one without a note read the same.
    const std::string name = std::filesystem::path(Path).filename().string();
    std::string error;
    if (const std::optional<TPluginNote> note = ReadPluginNote(Path, error))
        return name + ": \"" + note->Description + "\", version " + note->Version;
    return Format("%s: (no versioninfo)", name);
}

}  // namespace orbenta::MxSensCygnus3
