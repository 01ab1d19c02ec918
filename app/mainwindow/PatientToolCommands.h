// The main window's patient and image tools and its view switches: the bitewing search, the
// find-images dialog, moving images between patients, the user-defined programs of the Tools
// menus, the captions of the tool buttons, the image-area profiles and the workstation panel. The
// window implements the host.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The bitewing search's option for separated bitewings.
constexpr int32_t BitewingSeparatedOption = 32;

// Where a user-defined program runs.
enum class TExtensionContext { MainWindow, PhotoList };

class IPatientToolHost {
public:
    virtual ~IPatientToolHost() = default;
    virtual bool DefaultBWSeperated() const = 0;
    virtual void SearchBitewings(int32_t Options) = 0;
    virtual bool CoreAllowsOpeningPatients() const = 0;
    virtual void RunFindImagesDialog() = 0;
    virtual bool MoveFormOpen() const = 0;
    virtual void CloseMoveForm() = 0;
    // Starts moving images between patients; false when the database cannot move images.
    virtual bool StartMovingImages() = 0;
    virtual void ShowMoveForm() = 0;
    virtual void SetMoveToPatientChecked(bool Checked) = 0;
    virtual void RunUserProgram(int32_t Position, TExtensionContext Context) = 0;
    virtual void SetToolButtonCaptions(bool On) = 0;
    virtual void ArrangeToolBars() = 0;
    virtual void PatientCommandsChanged() = 0;
    virtual void ReloadWorkstationPanel() = 0;
    virtual void SetWorkstationPanelVisible(bool Visible) = 0;
    // Writes a key: "TextOnIcons" (user), "ViewImageAreaProfiles" and "WorkstationsVisible"
    // (workplace).
    virtual void WriteBoolSetting(const std::string& Key, bool Value) = 0;
};

class TPatientToolCommands {
public:
    explicit TPatientToolCommands(IPatientToolHost& Host) : host_(Host) {}
    // BitewingStatusItem and BitewingStatusBtn.
    void BitewingStatusClick();
    // SearchImagesItem and SearchImagesBtn.
    void SearchImagesClick();
    // MoveToPatientItem: closes the move form when open, else starts a move.
    void MoveToPatientClick();
    // A Tools-menu item at ItemIndex with the extensions' separator at SeparatorIndex, or an item
    // of the photo list's tools menu at its index.
    void ExtensionItemClick(int32_t ItemIndex, int32_t SeparatorIndex);
    void PhotoListToolItemClick(int32_t ItemIndex);
    void TextOnIconsClick(bool On);
    void ViewImageAreaProfilesClick(bool Checked);
    void ShowWsToolBarClick(bool Pressed);

private:
    IPatientToolHost& host_;
};

}  // namespace orbenta
