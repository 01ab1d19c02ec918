// The main window's part of the outside-program links: the extensions list loaded with the link
// settings once the database is open, the items of the Tools menu behind ExtensionsSep and of the
// thumbnails' "Tools" submenu (FlbToolsMenu) made from it, and the runner the items' clicks go
// to, with the window as its host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "links/programs/ExtensionRunner.h"

class QMenu;

namespace orbenta {

class TObWindow;
class TPatientToolCommands;

class TObWindowExtensions : public IExtensionHost {
public:
    // Appends ExtensionsSep to the Tools menu and the Tools submenu to the thumbnails' menu; the
    // items' clicks go to Commands, which hands them back to RunExtensionMenuItem.
    TObWindowExtensions(TObWindow& Window, TPatientToolCommands& Commands);
    ~TObWindowExtensions() override;

    // Reads the list and the switches from the link settings, then ApplyExternalLinkSettings. A
    // failure is shown; the menus then hold what could be read.
    void LoadAndApply();
    // Rebuilds the built-in entries from the switches and the menus from the list.
    void ApplyExternalLinkSettings();
    // The items behind ExtensionsSep are enabled while a patient is open.
    void UpdateExtensionsMenu();
    // A click on the Index-th extension item of the Tools menu (ToolsMenu) or of the submenu.
    void RunExtensionMenuItem(int32_t Index, bool ToolsMenu);

    // ---- IExtensionHost ----
    const TPatientData* CurrentPatientData() const override;
    int32_t CurrentClinicId() const override;
    std::string CurrentClinicName() const override;
    bool HasActiveImage() const override;
    void LinkNotInThisVersion(const std::string& LinkName) override;
    void RunShining3DEntry(const std::string& Parameters) override;
    void RunDentalDesktopEntry(const std::string& Parameters) override;
    void RunRovuduzeEntry() override;
    std::optional<TLinkImage> DisplayedImage(bool Jpeg) override;
    std::optional<TLinkImage> StoredImage(bool Jpeg) override;
    void SetClipboard(const std::vector<std::pair<std::string, std::string>>& Formats) override;

private:
    QMenu& ToolsMenu() const;
    void RebuildMenus();

    TObWindow& window_;
    TPatientToolCommands& commands_;
    QMenu* contextTools_ = nullptr;
    TExtensionRunner runner_;
};

}  // namespace orbenta
