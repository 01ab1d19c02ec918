// Helpers of the image window and image area tests: the main window's side of both, recorded,
// and small 8-bit images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "model/records/PhotoData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta::testing {

// An 8-bit gray DIB whose pixel (x, y) (y downwards) is Pixel(x, y).
inline HGLOBAL GrayImage(int Width, int Height, const std::function<uint8_t(int X, int Y)>& Pixel) {
    // The DIB is returned unlocked and the caller owns it. Pixel is called once for each position.
    size_t Size = 0;
    HGLOBAL Handle = DibCreateGrayHandle(Width, Height, 8, Size);
    auto* Dib = static_cast<uint8_t*>(GlobalLock(Handle));
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives (5 + 3) & ~3 = 8.
    const int RowBytes = (Width + 3) & ~3;
    // The pixels follow the header and a palette of 256 entries of 4 bytes each.
    uint8_t* Bits = Dib + sizeof(TBitmapInfoHeader) + 256 * 4;
    // Rows are stored bottom-up, so in an image of height 3 the top row Y = 0 goes to stored row
    // 2.
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) Bits[(Height - 1 - Y) * RowBytes + X] = Pixel(X, Y);
    GlobalUnlock(Handle);
    return Handle;
}

// Pixel (x, y) (y downwards) of an 8-bit DIB.
inline uint8_t GrayAt(HGLOBAL Handle, int X, int Y) {
    const auto* Dib = static_cast<const uint8_t*>(GlobalLock(Handle));
    const auto* Info = reinterpret_cast<const TBitmapInfoHeader*>(Dib);
    // The width comes from the header, and the padding must match the one GrayImage writes, or
    // every row after the first stored one would be read shifted.
    const int RowBytes = (Info->biWidth + 3) & ~3;
    const uint8_t Value =
        static_cast<const uint8_t*>(DibGetBits(Dib))[(std::abs(Info->biHeight) - 1 - Y) * RowBytes + X];
    // The value is copied before the unlock, since Dib and Info must not be used after it. X and Y
    // are not checked against the image size.
    GlobalUnlock(Handle);
    return Value;
}

// The window side of the main window.
class TWindowTestHost : public IImageWindowHost {
public:
    // Handed out by reference, so a test may change it after the window exists and the next
    // WindowSettings call shows the change.
    TImageWindowSettings Settings;
    int32_t Wheel = 1;
    bool RoleAllowed = true;
    std::vector<int32_t> RolesAsked;
    int Thumbnails = 0;
    int Saves = 0;
    const TImageWindowSettings& WindowSettings() override { return Settings; }
    int32_t WheelFunction() override { return Wheel; }
    bool IsCurrentWindow(const TO3BitmapWindow&) override { return true; }
    bool IsSmallAreaWindow(const TO3BitmapWindow&) override { return false; }
    // The question is recorded before the answer is given, so refused functions appear in
    // RolesAsked too.
    bool CheckRoleFunction(int32_t Function) override {
        RolesAsked.push_back(Function);
        return RoleAllowed;
    }
    void RefreshThumbnail(TO3BitmapWindow&) override { ++Thumbnails; }
    void SaveImageChanges(TO3BitmapWindow&) override { ++Saves; }
};

// The area side: a photo list of records whose images it keeps, opening them as the main window
// does (the list's selected entry into the target).
class TAreaTestHost : public IImageAreaHost {
public:
    // The record is held by pointer so that its address survives growth of List; MakeImage is
    // asked for an image at each opening.
    struct TEntry {
        std::unique_ptr<TPhotoData> Record;
        std::function<HGLOBAL()> MakeImage;
    };
    std::vector<TEntry> List;
    // Not owned: it is null or points to a record in List, so it must not be used after that entry
    // is removed.
    TPhotoData* Selected = nullptr;
    std::vector<std::string> Calls;
    TAreaDragSource NextSource = TAreaDragSource::None;
    std::pair<double, double> Ruler{15, 0};

    // The reference is taken before the move and stays valid, because the move passes on the
    // pointer and not the record itself.
    TPhotoData& Add(const std::string& ImageId, std::function<HGLOBAL()> MakeImage) {
        auto Record = TPhotoData::CreateFor("P1", ImageId, 0, GlobalLangManager.get());
        TPhotoData& R = *Record;
        List.push_back({std::move(Record), std::move(MakeImage)});
        return R;
    }
    // A record that is not in List gives false and leaves the earlier selection in place.
    bool SelectPhotoInList(TPhotoData* Record) override {
        for (TEntry& E : List) {
            if (E.Record.get() == Record) {
                Selected = Record;
                return true;
            }
        }
        return false;
    }
    TPhotoData* SelectedListPhoto() override { return Selected; }
    // Without a matching entry the target gets no image, but the call is still recorded. Tests can
    // therefore check the order of calls apart from their effect.
    void OpenPhoto(TO3BitmapWindow& Target) override {
        for (TEntry& E : List) {
            if (E.Record.get() == Selected) Target.SetDibHandle(E.MakeImage(), Selected, false, true);
        }
        Calls.push_back("OpenPhoto " + Target.objectName().toStdString());
    }
    void SavePatientRecord(bool StatusView) override {
        Calls.push_back(std::string("SavePatientRecord ") + (StatusView ? "status" : "list"));
    }
    void DuplicateItem(TO3BitmapWindow& Result) override {
        Calls.push_back("DuplicateItem " + Result.objectName().toStdString());
    }
    TAreaDragSource DragSourceOf(const QMimeData&) override { return NextSource; }
    std::pair<double, double> RulerLengthAndAngle() override { return Ruler; }
};

inline void LoadEnglishTexts() {
    TestApp();
    // An active manager means the texts are already loaded, so repeated calls do not add the
    // section again. Activation comes last for that reason.
    if (GlobalLangManager->IsActive()) return;
    GlobalLangManager->SetLangId(9);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

}  // namespace orbenta::testing
