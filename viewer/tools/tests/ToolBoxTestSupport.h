// The tool box tests' image window and main window: a record with its annotations, a DIB, the
// draw item and the selection as the image window keeps them, and a main window that records
// what the tool box asks of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotItem.h"
#include "model/records/PhotoData.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"
#include "viewer/tools/ToolBoxForm.h"
#include "viewer/tools/ToolBoxHost.h"
#include "viewer/tools/tests/ToolsTestSupport.h"

namespace orbenta::toolbox_test {

// A DIB of the bit count; a gray ramp as colour table for 4 and 8 bits. The window owns it.
inline HGLOBAL MakeDib(int32_t Width, int32_t Height, int32_t Bits)
{
    size_t size = 0;
    const int32_t colours = Bits <= 8 ? 1 << Bits : 0;
    HGLOBAL dib = DibCreateHandle(Width, Height, Bits, colours, size);
    void* p = GlobalLock(dib);
    auto* palette = static_cast<TRGBQuad*>(DibGetPalette(p));
    for (int32_t i = 0; i < colours; ++i)
        palette[i] = TRGBQuad{uint8_t(i * 255 / (colours - 1)), uint8_t(i * 7), uint8_t(255 - i), 0};
    GlobalUnlock(dib);
    return dib;
}

class TFakeWindow : public IToolBoxWindow {
public:
    ~TFakeWindow() override { SetDib(nullptr); }
    void SetDib(HGLOBAL Dib)
    {
        if (dib) GlobalFree(dib);
        dib = Dib;
    }
    TPhotoData* PhotoData() override { return photo; }
    HGLOBAL DisplayedDib() override { return dib; }
    uint8_t DrawItem() override { return drawItem; }
    void SetDrawItem(uint8_t Item) override { drawItem = Item; }
    TAnnotItem* SelectedItem() override { return selected; }
    void SelectItem(TAnnotItem* Item) override
    {
        if (photo) photo->Annotations->ResetItemStates();
        selected = Item;
        if (Item) Item->State = 2;
    }
    void RebuildAnnotations() override { ++rebuilds; }
    void InvalidateImage() override {}
    void EnterMeasureMode() override { measuring = true; }
    TO3BitmapWindow* BitmapWindow() override { return nullptr; }
    // As the image window names pixels: y counts up from the bottom edge of the image.
    TPoint AnnotToImage(const TPoint& P) override
    {
        if (!dib) return P;
        const int32_t height = std::abs(DibHeight(GlobalLock(dib)));
        GlobalUnlock(dib);
        return {P.X, height - P.Y};
    }

    TPhotoData* photo = nullptr;
    HGLOBAL dib = nullptr;
    uint8_t drawItem = 0;
    TAnnotItem* selected = nullptr;
    int rebuilds = 0;
    bool measuring = false;
};

class TFakeHost : public IToolBoxHost {
public:
    ~TFakeHost() override
    {
        if (insertedDib) GlobalFree(insertedDib);
    }
    IToolBoxWindow* ActiveImageWindow() override { return active; }
    void SaveImageChanges(IToolBoxWindow& Window) override
    {
        ++saves;
        if (OnSave) OnSave(Window);
    }
    bool InsertNewPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TCompressionSetting Compression) override
    {
        compression = Compression;
        offeredRecord = Photo.get();
        if (!insertSucceeds) return false;
        inserted = std::move(Photo);
        insertedDib = Dib;
        Dib = nullptr;
        return true;
    }
    void ExportSelectionToFile(HGLOBAL Dib) override { exportedSize = GlobalSize(Dib); }
    bool IsFunctionAllowed(int32_t Function) override { return !refused.count(Function); }
    TToolBoxGlobals& Globals() override { return globals; }
    void SetHideTomoRulers(bool Hide) override { globals.HideTomoRulers = Hide; }
    void StepWindowLevel(bool, bool) override {}
    void ToolBoxActivated() override { activated = true; }
    void InvalidateImageWindows(IToolBoxWindow* Except) override { invalidatedExcept.push_back(Except); }
    void ShowHelp(int32_t Context, const std::string& Keyword) override { help.emplace_back(Context, Keyword); }
    void ToolBoxClosed() override { closed = true; }

    IToolBoxWindow* active = nullptr;
    int saves = 0;
    std::function<void(IToolBoxWindow&)> OnSave;
    bool insertSucceeds = true;
    std::unique_ptr<TPhotoData> inserted;
    const TPhotoData* offeredRecord = nullptr;
    HGLOBAL insertedDib = nullptr;
    TCompressionSetting compression{};
    size_t exportedSize = 0;
    TToolBoxGlobals globals;
    bool closed = false;
    bool activated = false;
    std::set<int32_t> refused;
    std::vector<IToolBoxWindow*> invalidatedExcept;
    std::vector<std::pair<int32_t, std::string>> help;
};

// A tool box over one image window with a 400 x 300 8-bit image measured at 50 micrometres,
// its settings in a folder of the test's.
class ToolBoxFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateToolTexts();
        previous_ = ObSettingsMgr;
        ObSettingsMgr = &settings;
        record = TPhotoData::CreateFor("5", "0000000042", 0, nullptr);
        record->Display.XMuPerD = record->Display.YMuPerD = 50;
        record->Annotations->Calibration = {50, 50};
        window.photo = record.get();
        window.SetDib(MakeDib(400, 300, 8));
        host.active = &window;
        form = std::make_unique<TToolBoxForm>(host);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        ObSettingsMgr = previous_;
    }
    TAnnotations& List() { return *record->Annotations; }
    // Adds the item, selected in the window and shown in full, as a click on it does.
    template <class T>
    T& Select(std::unique_ptr<T> Item)
    {
        T& item = *Item;
        List().AddItem(std::move(Item));
        window.SelectItem(&item);
        form->ShowItem(&item, true);
        return item;
    }
    std::string AnnotationIni() const { return temp.PathOf("16_annotation.ini"); }

    testing_support::TTempFolder temp{"toolbox"};
    TSettingsMgrTestDouble settings{temp.Path().string()};
    std::unique_ptr<TPhotoData> record;
    TFakeWindow window;
    TFakeHost host;
    std::unique_ptr<TToolBoxForm> form;

private:
    IObSettingsMgr* previous_ = nullptr;
};

}  // namespace orbenta::toolbox_test
