// A main window for the status view's tests: it hands out the patient and the role answers the
// test sets and writes down every request as a line ("OpenPhoto <image id>", "Beep", ...).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "viewer/status/StatusViewHost.h"

namespace orbenta::testing {

// Answers come from public fields that a test sets before it acts. Queries and a few menu updates
// leave no line, so an empty Calls proves only that none of the logged requests was made. Nothing
// here clears Calls; a test does that itself before the step it wants to look at.
class TStatusTestHost : public IStatusViewHost {
public:
    // Not owned; null stands for no patient being open.
    TPatientData* Patient = nullptr;
    // Functions listed here are refused, all others allowed.
    std::set<int32_t> DeniedFunctions;
    // Changed by the view as well, through SetStatusViewMode, so a test that relies on a starting
    // mode sets it again.
    int32_t Mode = 1;
    bool MaskChanges = false;
    int32_t NumberingSystem = 0;  // FDI
    std::vector<std::string> Calls;
    // The record store's side of SaveImageChanges; none only writes the line.
    std::function<bool(TPhotoData&)> SaveChanges;
    // Not owned; null means that the dragged window has no image.
    TPhotoData* WindowPhoto = nullptr;

    // Compares whole lines, so "OpenPhoto 1" does not match "OpenPhoto 10". It says nothing about
    // order or repetition; for those, tests compare Calls directly.
    bool Called(const std::string& Line) const
    {
        for (const std::string& call : Calls)
            if (call == Line) return true;
        return false;
    }

    TPatientData* CurrentPatient() override { return Patient; }
    bool IsFunctionAllowed(int32_t Function) override { return !DeniedFunctions.count(Function); }
    int32_t StatusViewMode() override { return Mode; }
    void SetStatusViewMode(int32_t Value) override
    {
        Mode = Value;
        Log("SetStatusViewMode " + std::to_string(Value));
    }
    int32_t MainWindowWidth() override { return 1000; }
    int32_t ToothNumberingSystem() override { return NumberingSystem; }
    // Square pixels on square screen dots.
    void FitImageToArea(const TPhotoData&, int32_t Width, int32_t Height, int32_t AreaWidth, int32_t AreaHeight,
                        int32_t& OutWidth, int32_t& OutHeight) override
    {
        // Keeps the aspect ratio without any correction for the shape of the pixels.
        FitSizeKeepAspect(Width, Height, AreaWidth, AreaHeight, OutWidth, OutHeight);
    }

    void ShowModePage(int32_t Page, bool CheckMenu, bool PressButton) override
    {
        Log("ShowModePage " + std::to_string(Page) + " " + Flag(CheckMenu) + " " + Flag(PressButton));
    }
    void ReloadPhotoList(int32_t Page, int32_t Low, int32_t High) override
    {
        Log("ReloadPhotoList " + std::to_string(Page) + " " + std::to_string(Low) + ".." + std::to_string(High));
    }
    void AdoptPhotoList(int32_t Page) override { Log("AdoptPhotoList " + std::to_string(Page)); }
    void RepaintPhotoList(int32_t Page) override { Log("RepaintPhotoList " + std::to_string(Page)); }
    // Null means that no image is to be selected again after a list is reloaded.
    TPhotoData* ImageToReselect(int32_t) override { return nullptr; }
    void SelectPhotoInList(const TPhotoData* Photo, bool Focus) override
    {
        Log("SelectPhotoInList " + Id(Photo) + (Focus ? " focus" : ""));
    }
    // This and the following empty methods write no line, so tests that compare the full list of
    // calls need not name them.
    void UpdateImageMenuStates() override {}
    void CloseImageToolForm() override {}
    void UpdateFilterCheckMarks() override {}
    void RecomputeToothSelector() override {}
    void RefreshPrintProfileMenu() override {}
    void ReloadSavedView() override { Log("ReloadSavedView"); }
    void UpdateStatusViewButtons(bool Store) override { Log(std::string("UpdateStatusViewButtons ") + Flag(Store)); }

    bool OpenPhoto(TPhotoData& Photo) override
    {
        Log("OpenPhoto " + Photo.ImageId);
        return true;
    }
    void ResetCompareArea(int32_t Layout) override { Log("ResetCompareArea " + std::to_string(Layout)); }
    void RefreshMiniImageAreas() override { Log("RefreshMiniImageAreas"); }
    bool SaveImageChanges(TPhotoData& Photo) override
    {
        // Logged before saving, so the request is on record even when SaveChanges refuses or
        // throws.
        Log("SaveImageChanges " + Photo.ImageId);
        return SaveChanges ? SaveChanges(Photo) : true;
    }
    void SavePatientRecord() override { Log("SavePatientRecord"); }
    bool UpdatePatientStatusMask() override
    {
        Log("UpdatePatientStatusMask");
        return MaskChanges;
    }
    void OpenImageProperties(TPhotoData& Photo) override { Log("OpenImageProperties " + Photo.ImageId); }
    void LoadLargeThumbnail(TPhotoData& Photo) override { Log("LoadLargeThumbnail " + Photo.ImageId); }
    bool InsertNewImage(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TStatImageStorage Storage) override
    {
        // Has to come before the move below, which leaves Photo empty.
        Log("InsertNewImage " + std::to_string(Photo->PocketIndex) + " " + std::to_string(int(Storage)));
        Inserted = std::move(Photo);
        InsertedDib = Dib;
        // Clearing the caller's handle tells it that the block now belongs to the host. A test
        // that inserts again frees InsertedDib first, because the handle is overwritten.
        Dib = nullptr;
        return true;
    }
    void AcquireAtPosition(const std::string& Position) override { Log("AcquireAtPosition " + Position); }
    void ImportImageAt(int32_t PocketIndex) override { Log("ImportImageAt " + std::to_string(PocketIndex)); }
    // Ignores the mime data, so an empty QMimeData will do for a drag from an image window.
    TPhotoData* ImageWindowDragPhoto(const QMimeData*) override { return WindowPhoto; }
    void Beep() override { Log("Beep"); }
    // Keeps the last text only and does not log it.
    void ShowStatusText(const std::string& Text) override { StatusText = Text; }
    void ShowStatusViewHelp() override { ++HelpShown; }
    int HelpShown = 0;

    std::unique_ptr<TPhotoData> Inserted;
    HGLOBAL InsertedDib = nullptr;
    std::string StatusText;

    ~TStatusTestHost() override
    {
        // Frees a block the test has left behind. A test that frees it on its own must set the
        // handle to null, or it would be freed twice.
        if (InsertedDib) GlobalFree(InsertedDib);
    }

private:
    static const char* Flag(bool Value) { return Value ? "1" : "0"; }
    static std::string Id(const TPhotoData* Photo) { return Photo ? Photo->ImageId : "-"; }
    void Log(const std::string& Line) { Calls.push_back(Line); }
};

}  // namespace orbenta::testing
