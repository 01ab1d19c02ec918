/*
 * Holds the driver's settings twice: as the parsed choice that decides whether and where a
 * recording opens, and as a memory copy of the settings file's sections for the viewer links.
 * Loading fills both from the same file. Saving writes the memory copy back and then the choice
 * over it.
 */
#include "plugins/ct_drivers/common/ViewerChoiceCtDriver.h"

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

namespace orbenta::CtPlugin {

TViewerChoiceCtDriver::TViewerChoiceCtDriver(std::string CtId, std::string Name, std::string SubFolder, TCtViewerChoiceForm Form,
                                             TViewerChoiceDriverTexts Texts)
    : TFileDbCtDriver(std::move(CtId), std::move(Name), std::move(SubFolder)), form_(std::move(Form)), texts_(std::move(Texts))
{
    choice_.ViewerId = form_.DefaultViewerId;
}

// Goes through the virtual ReadChoice, which is pure here, so the call belongs in a descendant's
// constructor; this class's own constructor sets no more than the viewer id.
void TViewerChoiceCtDriver::LoadChoiceDefaults()
{
    const TMemIniFile empty("");
    ReadChoice(empty, choice_);
}

int32_t TViewerChoiceCtDriver::OpenRecording(ICtRecording* Recording)
{
    if (choice_.Enabled) OpenInViewer(choice_.ViewerId, Recording);
    // The result is 0 whether or not a viewer was opened.
    return 0;
}

bool TViewerChoiceCtDriver::Configure(TObHandle)
{
    if (!texts_.ConfigureLog.empty()) LogDevice(texts_.ConfigureLog, 1);
    return EditCtViewerChoice(nullptr, form_, choice_, viewerSettings_);
}

void TViewerChoiceCtDriver::LoadSettings(TCustomIniFile& Ini)
{
    LogDevice(texts_.LoadLog, 1);
    try {
        TStringList sections;
        viewerSettings_.ReadSections(sections);
        // Without this, a section that is missing from the newly loaded file would survive from
        // the previous load and be written back with the next save.
        for (int i = 0; i < sections.Count(); ++i) viewerSettings_.EraseSection(sections[i]);
        CopyIniSections(Ini, viewerSettings_);
        ReadChoice(Ini, choice_);
        // Reached when both parts were read; a failure shows the error box and leaves the flag as
        // it was.
        loaded_ = true;
    } catch (const std::exception& e) {
        ShowErrorMsg(Format(texts_.LoadError, e.what()));
    }
}

void TViewerChoiceCtDriver::SaveSettings(TCustomIniFile& Ini)
{
    LogDevice(texts_.SaveLog, 1);
    try {
        CopyIniSections(viewerSettings_, Ini);
        // Written last, so that the current choice wins over the older values of the same keys in
        // the memory copy.
        WriteChoice(Ini, choice_);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format(texts_.SaveError, e.what()));
    }
}

}  // namespace orbenta::CtPlugin
