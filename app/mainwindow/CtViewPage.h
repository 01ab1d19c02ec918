// The main window's CT page (status-view mode 8): the open patient's CT recordings found by the
// CT drivers in the program's folder, the driver box and the commands on a recording, with the
// window's CT view manager that keeps the list in step with what the drivers find.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/ct/CtViewListbox.h"
#include "acquisition/ct/CtViewMgrBase.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;

namespace orbenta {

struct IConfigLink;
class TPatientHold;

// What the page needs of the main window.
class ICtPageHost {
public:
    virtual ~ICtPageHost() = default;
    // The role function (silently).
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    // The role function for an image or recording of that date.
    virtual bool IsFunctionAllowedForDate(int32_t Function, TDateTime Date) = 0;
    virtual bool IsPatientOpen() = 0;
    // Whether the open patient has an image of that identifier.
    virtual bool HasImageOfId(const std::string& ImageId) = 0;
    // True while the window applies the options to its controls.
    virtual bool IsApplyingOptions() = 0;
    // CTLink/DefaultCtPlugIndex (obini) and CTLink/DefaultPackCt (this computer).
    virtual void WriteDefaultCtPlugIndex(int32_t Index) = 0;
    virtual void WriteDefaultPackCt(bool Pack) = 0;
    // The link the CT drivers get; none without a window.
    virtual IConfigLink* ConfigLink() = 0;
    // The next patient opening may try the CT view manager again.
    virtual void ForgetCtOpenFailure() = 0;
    virtual void UpdateStatusViewButtons() = 0;
    // The open patient held for the named CT driver, for as long as the caller keeps the hold.
    virtual std::shared_ptr<TPatientHold> HoldPatient(const std::string& Driver) = 0;
};

class TCtViewPage;

class TCtViewMgr : public TCtViewMgrBase {
public:
    TCtViewMgr(TCtViewPage& Page, ICtPageHost& Host);

    TCtDriver* GetSelectedCtDriver() override;
    void RecordingAdded(const IntfPtr<ICtRecording>& Recording) override;
    TObHandle GetParentWindow() override;
    bool GetPackNewRecordings() override;
    bool Is2DImageImported(const std::string& ImageId) override;
    // The CT drivers of the program's folder, listed in the driver box.
    void LoadDrivers() override;
    // The base's scan, then the list: items found again keep their place (and take the new
    // object), vanished ones go, new ones take their place by date; the selection follows its
    // recording, else the first is selected.
    bool ScanRecordings() override;
    void PackSelected(bool Pack) override;
    std::shared_ptr<void> HoldPatient(const std::string& Driver) override;

    // The patient was closed: no recordings are listed.
    void PatientClosed();
    // The driver chosen in the driver box, without the side effects of GetSelectedCtDriver.
    TCtDriver* ChosenDriver() const;

private:
    TCtViewPage& page_;
    ICtPageHost& host_;
    TCtDriverNames names_;  // the driver box's entries
};

class TCtViewPage : public QWidget {
public:
    TCtViewPage(ICtPageHost& Host, QWidget* Parent = nullptr);
    ~TCtViewPage() override;

    TCtViewMgr& Manager() { return *manager_; }

    // The commands' states by the selected recording, its driver's capability bits and the roles.
    void UpdateCtPageState();

    // The selected recording; none without one.
    IntfPtr<ICtRecording> SelectedRecording() const;

    TO3CtViewListbox* CtViewListbox = nullptr;
    QComboBox* CtViewDriverCb = nullptr;
    QPushButton* CtViewOpenBtn = nullptr;
    QPushButton* CtViewDeleteBtn = nullptr;
    QPushButton* CtViewImportBtn = nullptr;
    QPushButton* CtViewBrowseBtn = nullptr;
    QPushButton* ExportCtBtn = nullptr;
    QPushButton* AcquireCtBtn = nullptr;
    QPushButton* CtPlugConfigurationBtn = nullptr;
    QToolButton* CtViewPackedBtn = nullptr;
    QToolButton* CtViewUnpackedBtn = nullptr;
    QCheckBox* CtViewPackNewCk = nullptr;
    QMenu* CtPropertiesPopupMenu = nullptr;
    QAction* CtLocalsettingsItem = nullptr;
    QAction* CtPlugConfigurationItem = nullptr;

private:
    // Runs a command; its exception is shown in an error box.
    template <class F>
    void Guarded(F Command);

    ICtPageHost& host_;
    std::unique_ptr<TCtViewMgr> manager_;
};

}  // namespace orbenta
