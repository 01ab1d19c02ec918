/*
 * Turns clicks on the patient tools into calls on the host. It keeps no state besides the host
 * reference, so whether the move form is open or patients may be opened is asked anew at each
 * click. The view switches also write their new value to the settings through the host.
 */
#include "app/mainwindow/PatientToolCommands.h"

namespace orbenta {

void TPatientToolCommands::BitewingStatusClick() {
    host_.SearchBitewings(host_.DefaultBWSeperated() ? BitewingSeparatedOption : 0);
}

void TPatientToolCommands::SearchImagesClick() {
    if (host_.CoreAllowsOpeningPatients()) host_.RunFindImagesDialog();
}

void TPatientToolCommands::MoveToPatientClick() {
    if (host_.MoveFormOpen()) {
        host_.CloseMoveForm();
    } else if (host_.StartMovingImages()) {
        host_.ShowMoveForm();
    }
    // Asked again after both branches, so the check mark shows the outcome and not the request: it
    // stays off when StartMovingImages returned false.
    host_.SetMoveToPatientChecked(host_.MoveFormOpen());
}

void TPatientToolCommands::ExtensionItemClick(int32_t ItemIndex, int32_t SeparatorIndex) {
    // With the separator at index 5, item 6 gives position 0 and item 8 gives position 2, while
    // the separator itself gives -1 and runs nothing. The separator needs its own test: at -1,
    // item 0 would pass as position 0.
    const int32_t Position = ItemIndex - SeparatorIndex - 1;
    if (SeparatorIndex >= 0 && Position >= 0) host_.RunUserProgram(Position, TExtensionContext::MainWindow);
}

void TPatientToolCommands::PhotoListToolItemClick(int32_t ItemIndex) {
    if (ItemIndex >= 0) host_.RunUserProgram(ItemIndex, TExtensionContext::PhotoList);
}

void TPatientToolCommands::TextOnIconsClick(bool On) {
    host_.SetToolButtonCaptions(On);
    host_.ArrangeToolBars();
    host_.WriteBoolSetting("TextOnIcons", On);
}

void TPatientToolCommands::ViewImageAreaProfilesClick(bool Checked) {
    // Written before the host is told, so a host that reads the setting while it updates its
    // commands finds the new value.
    host_.WriteBoolSetting("ViewImageAreaProfiles", Checked);
    host_.PatientCommandsChanged();
}

void TPatientToolCommands::ShowWsToolBarClick(bool Pressed) {
    // Reloaded before it is shown; hiding the panel needs no reload.
    if (Pressed) host_.ReloadWorkstationPanel();
    host_.SetWorkstationPanelVisible(Pressed);
    host_.WriteBoolSetting("WorkstationsVisible", Pressed);
}

}  // namespace orbenta
