// The main window's CT page (status-view mode 8): the open patient's CT recordings found by the
// loaded CT drivers, the driver box and the commands on a recording, with the CT view manager
// that keeps the list in step with what the drivers find.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/mainwindow/CtViewMgrBase.h"

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace orbenta {

// What the page needs of the main window.
class ICtPageHost {
public:
    virtual ~ICtPageHost() = default;
    // The role function (silently).
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    // The role function for an image or recording of that date.
    virtual bool IsFunctionAllowedForDate(int32_t Function, TDateTime Date) = 0;
    virtual bool IsPatientOpen() = 0;
    // True while the window applies the options to its controls.
    virtual bool IsApplyingOptions() = 0;
    // CTLink/DefaultCtPlugIndex (obini) and CTLink/DefaultPackCt (this computer).
    virtual void WriteDefaultCtPlugIndex(int32_t Index) = 0;
    virtual void WriteDefaultPackCt(bool Pack) = 0;
    // Switches the driver's settings (named after its library) between the common store and the
    // user's own; the new state (true: the user's own).
    virtual bool ToggleLocalSettings(ICtDriver& Driver) = 0;
    // The next patient opening may try the CT view manager again.
    virtual void ForgetCtOpenFailure() = 0;
    virtual void UpdateStatusViewButtons() = 0;
};

class TCtViewPage;

class TCtViewMgr : public TCtViewMgrBase {
public:
    TCtViewMgr(TCtViewPage& Page, ICtPageHost& Host);

    ICtDriver* GetSelectedDriver() override;
    void AddRecording(const TCtRecordingPtr& Recording) override;
    void* GetParentWindow() override;
    bool GetPackNewRecordings() override;
    // The base's scan, then the list: items found again keep their place (and take the new
    // object), vanished ones go, new ones are appended; the selection follows its recording.
    bool ScanRecordings() override;
    // Packs or unpacks the selected recording.
    void PackSelected(bool Pack);
    // Fills the driver box from the driver list.
    void LoadDriverList();

private:
    TCtViewPage& page_;
    ICtPageHost& host_;
};

class TCtViewPage : public QWidget {
public:
    TCtViewPage(ICtPageHost& Host, QWidget* Parent = nullptr);
    ~TCtViewPage() override;

    TCtViewMgr& Manager() { return *manager_; }

    // The commands' states by the selected recording, its driver's capability bits and the roles.
    void UpdateCtPageState();

    // The recording of a list row; none outside the list.
    TCtRecordingPtr RecordingAt(int32_t Row) const;
    // The selected recording, when the manager holds any.
    TCtRecordingPtr SelectedRecording() const;

    QListWidget* CtViewListbox = nullptr;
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
    friend class TCtViewMgr;
    // The list rows' recordings, in row order.
    std::vector<TCtRecordingPtr> rows_;

    void AddRow(const TCtRecordingPtr& Recording);
    void RemoveRow(int32_t Row);
    // Runs a command; its exception is shown in an error box.
    template <class F>
    void Guarded(F Command);

    ICtPageHost& host_;
    std::unique_ptr<TCtViewMgr> manager_;
};

}  // namespace orbenta
