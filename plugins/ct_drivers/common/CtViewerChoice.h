// What the CT drivers that open their recordings in a viewer of the user's choice share: the
// choice (enabled, the viewer, DICOM dates), the viewer links' settings kept as a copy of the
// driver's whole settings file, and the dialog that edits the choice and, through the settings
// edit form, the chosen link. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include <QString>

#include "platform/rtl/IniFiles.h"

class QWidget;

namespace orbenta::CtPlugin {

struct TCtViewerChoice {
    bool Enabled = false;
    std::string ViewerId;
    bool ScanDicomFiles = true;
};

// Every key of every section of Source written into Target.
void CopyIniSections(const TCustomIniFile& Source, TCustomIniFile& Target);

// The dialog's texts and the viewer that stands when none is chosen.
struct TCtViewerChoiceForm {
    std::string Caption;
    QString ConfigureText;
    std::string DefaultViewerId;
};

// Shows the dialog "CtViewerChoiceForm" ("EnabledCk", "ViewerComboBox" with the registry's
// viewers, "CfgBtn", "ScanDcmFilesCk", "OKBtn", "CancelBtn") for Choice. "CfgBtn" edits the chosen
// link's settings in ViewerSettings at once, whatever the dialog's end. True with the new choice
// on OK (no viewer chosen: Form.DefaultViewerId).
bool EditCtViewerChoice(QWidget* Parent, const TCtViewerChoiceForm& Form, TCtViewerChoice& Choice, TCustomIniFile& ViewerSettings);

}  // namespace orbenta::CtPlugin
