// What the image tool tests share: grey DIBs built from a pixel function, the language texts, and
// the main window's side of the dialogs, which keeps what was stored of an image record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/tools/ImageToolHost.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::testing {

// An 8-bit DIB whose pixel (x, stored row) is Pixel(x, row), with the colour table Entry(i) (grey
// ramp by default).
inline HGLOBAL GrayDib(int32_t Width, int32_t Height, const std::function<uint8_t(int32_t, int32_t)>& Pixel,
                       const std::function<uint8_t(int32_t)>& Entry = [](int32_t I) { return static_cast<uint8_t>(I); }) {
    size_t Size = 0;
    HGLOBAL Handle = DibCreateGrayHandle(Width, Height, 8, Size);
    void* Dib = GlobalLock(Handle);
    auto* Table = static_cast<uint8_t*>(DibGetPalette(Dib));
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t V = Entry(i);
        Table[i * 4] = Table[i * 4 + 1] = Table[i * 4 + 2] = V;
    }
    auto* Bits = static_cast<uint8_t*>(DibGetBits(Dib));
    const int64_t RowBytes = DibRowBytes(Dib);
    for (int32_t Row = 0; Row < Height; ++Row)
        for (int32_t X = 0; X < Width; ++X) Bits[Row * RowBytes + X] = Pixel(X, Row);
    GlobalUnlock(Handle);
    return Handle;
}

inline void UseEnglishTexts() {
    TestApp();
    if (GlobalLangManager->IsActive()) return;
    GlobalLangManager->SetLangId(9);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

// What a save stored of the record.
struct TStoredImage {
    TPhotoDisplayRecord Display;
    uint32_t Flags = 0;
    friend bool operator==(const TStoredImage&, const TStoredImage&) = default;
};

// The main window's side: one active window; a save keeps the record's display settings and
// flags as the store would.
class TTestToolHost : public IImageToolHost {
public:
    TO3BitmapWindow* Active = nullptr;
    std::vector<TStoredImage> Saves;
    int32_t Thumbnails = 0;
    int32_t FilterChecks = 0;

    TO3BitmapWindow* GetActiveImageWindow() override { return Active; }
    void UpdateThumbImage(TO3BitmapWindow&) override { ++Thumbnails; }
    void SaveImageChanges(TO3BitmapWindow& Window) override {
        Saves.push_back({Window.PhotoData()->Display, Window.PhotoData()->Flags});
    }
    void UpdateFilterChecks() override { ++FilterChecks; }
    void RepaintMainWindow() override {}
    // What the store holds: the last save, else Initial.
    TStoredImage Stored(const TStoredImage& Initial) const { return Saves.empty() ? Initial : Saves.back(); }
};

}  // namespace orbenta::testing
