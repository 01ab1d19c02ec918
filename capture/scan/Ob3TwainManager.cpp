/*
 * Carries a scan from a stored scanner definition to a finished bitmap. StartScanWithDef copies
 * the definition into the manager and calls Acquire, which settles a scan still under way and then
 * leaves the work to the base class. Finished images arrive at ImageReady, which prepares the
 * bitmap and passes it to OnImage. Rotation and Mirror are read when an image arrives, not when
 * the scan starts, so changing them during a scan changes the images still to come.
 */
#include "capture/scan/Ob3TwainManager.h"

#include "capture/scan/SaneTwainSource.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int32_t ErrorConnectingText = 2055;
constexpr int32_t ReturnCodeText = 2056;
constexpr int32_t AlreadyScanningText = 2079;

// The orientation steps of RotateMirrorDib: 1 mirror left-right, 2 top-bottom, 3 a quarter
// counter-clockwise, 4 half, 5 a quarter clockwise.
constexpr int32_t MirrorLeftRight = 1, MirrorTopBottom = 2, QuarterBack = 3, HalfTurn = 4, QuarterOn = 5;

// The pointer is made on the first call, whichever of Instance, FindInstance and ReleaseInstance
// comes first, so it does not depend on the order in which globals are set up.
std::unique_ptr<TOb3TwainManager>& InstanceHolder()
{
    static std::unique_ptr<TOb3TwainManager> instance;
    return instance;
}

}  // namespace

TOb3TwainManager::TOb3TwainManager(TTwainLibrary Library) : THvxTwainManager(std::move(Library)) {}

TOb3TwainManager& TOb3TwainManager::Instance()
{
    std::unique_ptr<TOb3TwainManager>& instance = InstanceHolder();
    if (!instance) instance = std::make_unique<TOb3TwainManager>(SaneTwainLibrary());
    return *instance;
}

TOb3TwainManager* TOb3TwainManager::FindInstance() { return InstanceHolder().get(); }

// References taken from Instance dangle after this; a later Instance call makes a new manager.
void TOb3TwainManager::ReleaseInstance() { InstanceHolder().reset(); }

void TOb3TwainManager::Log(const std::string& Text)
{
    LogDevice(Text, 1);
    THvxTwainManager::Log(Text);
}

// The English text is the key and must match exactly. The second text keeps both %s in their
// order, since they are filled in after the translation.
std::string TOb3TwainManager::TranslateText(const std::string& Text)
{
    if (Text == "Error opening source") return GetLangStr(ErrorConnectingText);
    if (Text == "%s (returncode: %s)") return "%s (" + GetLangStr(ReturnCodeText) + ": %s)";
    return Text;
}

void TOb3TwainManager::Acquire(void* ParentWindow)
{
    if (State() == TTwainState::tsSourceEnabled) {
        const TModalResult answer = AppMessageDlg(Format(GetLangStr(AlreadyScanningText), SourceName),
                                                  TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0);
        if (answer != mrYes) return;
        // Going back to the open source ends the old scan first, so the base class does not start
        // on an enabled one.
        CloseToState(TTwainState::tsSourceOpen);
    }
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    THvxTwainManager::Acquire(ParentWindow);
}

// The order of the steps counts, as a quarter turn swaps the axes the mirrors work on. Rotation 1
// with Mirror 3 gives the steps 5, 1, 2.
HGLOBAL RotateMirrorScannedDib(HGLOBAL Dib, int32_t Rotation, int32_t Mirror)
{
    std::vector<int32_t> steps;
    if (Rotation == 1) steps.push_back(QuarterOn);
    if (Rotation == 2) steps.push_back(HalfTurn);
    if (Rotation == 3) steps.push_back(QuarterBack);
    if (Mirror == 1 || Mirror == 3) steps.push_back(MirrorLeftRight);
    if (Mirror == 2 || Mirror == 3) steps.push_back(MirrorTopBottom);
    return RotateMirrorDibSteps(Dib, steps);
}

void TOb3TwainManager::ImageReady(HGLOBAL Dib)
{
    Log("TOb3TwainManager.ImageEvent");
    if (!OnImage) {
        GlobalFree(Dib);
        return;
    }
    Log("Twain image available");
    if (Rotation != 0 || Mirror != 0) {
        Dib = RotateMirrorScannedDib(Dib, Rotation, Mirror);
        // The turn has taken the old bitmap even when it fails, so there is nothing to free here.
        if (Dib == nullptr) {
            ShowErrorMsg("The scanned image could not be turned or mirrored");
            return;
        }
    }
    const int32_t bits = DibHandleBitCount(Dib);
    Log(Format("BitCount: %d", bits));
    HGLOBAL prepared = nullptr;
    // Colour scans that hold nothing but gray shrink to 8 bits a pixel.
    if (bits >= 24 && DibIsGrayImage(Dib, 0, -1)) {
        Log("Converting to grayscale");
        prepared = DibHandleToGray8(Dib);
    } else {
        Log("Normalizing image");
        prepared = NormalizeDibHandle(Dib);
    }
    if (prepared == nullptr) {
        GlobalFree(Dib);
        ShowErrorMsg("The scanned image could not be prepared");
        return;
    }
    // The conversion may hand back the same handle; freeing it then would destroy the image
    // OnImage is about to get.
    if (prepared != Dib) GlobalFree(Dib);
    OnImage(*this, prepared);
}

THvxScannerProfile ScanProfileOf(const TScannerDef& Def)
{
    THvxScannerProfile profile;
    profile.SetParameters = Def.SetParameters;
    profile.DriverModel = Def.TwainDriver;
    profile.SourceName = Def.ScannerName;
    profile.ShowUI = Def.UseUi;
    // Values other than 0 and 2 fall to gray; in the same way Units other than 1 and 2 fall to
    // inches.
    profile.PixelType = Def.PixelType == 0 ? TWPT_BW : Def.PixelType == 2 ? TWPT_RGB : TWPT_GRAY;
    profile.Resolution = Def.Resolution;
    profile.Contrast = Def.Contrast;
    profile.Brightness = Def.Brightness;
    profile.ExposureScale = Def.ExposureScale;
    profile.Gamma = Def.Gamma;
    profile.AutoBright = Def.AutoBright;
    profile.LightPath = Def.LightPath;
    profile.Units = Def.Units == 1 ? TWUN_PIXELS : Def.Units == 2 ? TWUN_CENTIMETERS : TWUN_INCHES;
    profile.NoFrame = Def.NoFrame;
    profile.Frame = {Def.FrameLeft, Def.FrameTop, Def.FrameRight, Def.FrameBottom};
    profile.TransferMechanism = Def.XferMech != 0 ? TWSX_MEMORY : TWSX_NATIVE;
    profile.AfterImagesTransferredAction = static_cast<uint8_t>(
        Def.KeepOpen ? TAfterImagesTransferredAction::aitNone : TAfterImagesTransferredAction::aitUnloadSource);
    return profile;
}

void StartScanWithDef(TOb3TwainManager& Manager, const TScannerDef& Def, void* ParentWindow)
{
    Manager.Rotation = Def.Rotation;
    Manager.Mirror = Def.Mirror;
    Manager.UseScanSettings = true;
    Manager.ScanSettings() = ScanProfileOf(Def);
    Manager.Acquire(ParentWindow);
}

}  // namespace orbenta
