/*
 * Shows the open patient's CT recordings and switches the command buttons by the selected
 * recording, the drivers and the user's rights. Command slots run manager calls inside Guarded;
 * the manager in turn reads the page's widgets and reports to the host. A scan merges what the
 * drivers find into the list box, and a change of row or driver leads back to UpdateCtPageState,
 * which works the states out afresh. The driver box and names_ share one index, so they have to be
 * filled together.
 */
#include "app/mainwindow/CtViewPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

// Role functions of the page.
constexpr int32_t FnOpenImage = 2000;
// Asked together with the recording's date; FnDeleteAll is asked without one, and either right is
// enough to delete.
constexpr int32_t FnDeleteOwnDate = 3000;
constexpr int32_t FnDeleteAll = 3002;
constexpr int32_t FnExport = 3006;
constexpr int32_t FnImportCt = 3030;
constexpr int32_t FnTakeCt = 3031;
// Governs packing as well as the driver's configuration.
constexpr int32_t FnConfigure = 4005;
constexpr int32_t FnBrowse = 5001;

QPushButton* Button(QWidget* Parent, const char* Name, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), QString(), Parent);
    button->setObjectName(Name);
    return button;
}

// Auto-exclusive buttons with the same parent form one group, so checking the packed button
// releases the unpacked one. Another such button on this page would join that group.
QToolButton* ToolButton(QWidget* Parent, const char* Name, const char* Icon)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme(Icon));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

}  // namespace

// ---- the manager ----

TCtViewMgr::TCtViewMgr(TCtViewPage& Page, ICtPageHost& Host) : page_(Page), host_(Host) {}

// The bounds check covers an empty box (index -1) and a box index that names_ has no entry for.
// UpdateCtPageState uses this method because it may run at any row change and must not write the
// default driver.
TCtDriver* TCtViewMgr::ChosenDriver() const
{
    const int index = page_.CtViewDriverCb->currentIndex();
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(index)].second : nullptr;
}

// Asking has a side effect: the box's index is stored as the default driver each time.
TCtDriver* TCtViewMgr::GetSelectedCtDriver()
{
    TCtDriver* driver = ChosenDriver();
    if (driver == nullptr) {
        LogDevice("GetSelectedCtDriver failed, because CtViewDriverCb.ItemIndex<0", 1);
        return nullptr;
    }
    host_.WriteDefaultCtPlugIndex(page_.CtViewDriverCb->currentIndex());
    return driver;
}

void TCtViewMgr::RecordingAdded(const IntfPtr<ICtRecording>& Recording)
{
    // Add returns the row the recording was put in. The row signal fires only when the current row
    // changes, so the state is also updated explicitly below.
    page_.CtViewListbox->setCurrentRow(page_.CtViewListbox->Add(Recording));
    page_.UpdateCtPageState();
    host_.UpdateStatusViewButtons();
}

TObHandle TCtViewMgr::GetParentWindow() { return page_.window(); }

bool TCtViewMgr::GetPackNewRecordings() { return page_.CtViewPackNewCk->isChecked(); }

bool TCtViewMgr::Is2DImageImported(const std::string& ImageId) { return host_.HasImageOfId(ImageId); }

void TCtViewMgr::LoadDrivers()
{
    // names_ is filled before the box, because clear and addItem fire currentIndexChanged, whose
    // handler looks the driver up in names_.
    Drivers().LoadFromFolder(ProgramLibraryFolder(), names_, QCoreApplication::instance(), host_.ConfigLink());
    page_.CtViewDriverCb->clear();
    for (const auto& [name, driver] : names_) page_.CtViewDriverCb->addItem(QString::fromStdString(name));
    if (!names_.empty()) page_.CtViewDriverCb->setCurrentIndex(0);
}

bool TCtViewMgr::ScanRecordings()
{
    // The result is only passed on: the list is brought in step even when a driver failed.
    const bool result = TCtViewMgrBase::ScanRecordings();
    TO3CtViewListbox& list = *page_.CtViewListbox;
    // Holds the old object, so that its driver and folder name can still be read after its row was
    // replaced or deleted.
    const IntfPtr<ICtRecording> selected = list.GetItem(list.currentRow());
    // Runs from the last row up, since a deletion moves the rows below it: of rows 0 to 3,
    // deleting row 2 turns row 3 into row 2, and that one has been dealt with already.
    for (int32_t row = list.count() - 1; row >= 0; --row) {
        const IntfPtr<ICtRecording> listed = list.GetItem(row);
        if (const IntfPtr<ICtRecording> found = FindRecording(DriverOf(*listed).get(), listed->GetFolderName()))
            list.SetItem(row, found);
        else
            list.Delete(row);
    }
    for (int32_t i = 0; i < GetRecordingCount(); ++i) {
        const IntfPtr<ICtRecording> recording = GetRecording(i);
        // The comparison is by object. It works because the loop above put the new objects into
        // the kept rows; with the old ones left there, each recording would be listed twice.
        if (list.GetItemIndexByRecording(recording.get()) < 0) list.Add(recording);
    }
    // Searches by driver and folder name, as the scan may have replaced the object. If the
    // selected recording vanished, the search gives -1 and row 0 is taken; with an empty list -1
    // stays and nothing is selected.
    int32_t select = selected ? list.GetItemIndexByRecordingID(DriverOf(*selected).get(), selected->GetFolderName()) : -1;
    if (select < 0 && list.count() > 0) select = 0;
    list.setCurrentRow(select);
    // Needed even if the row number stayed the same: no signal fires then, though the recording
    // behind the row may be a new object.
    page_.UpdateCtPageState();
    return result;
}

void TCtViewMgr::PackSelected(bool Pack)
{
    CheckPatientSelected();
    const IntfPtr<ICtRecording> recording = page_.SelectedRecording();
    if (!recording) return;
    recording->Pack(Pack);
    page_.CtViewListbox->RepaintItem(page_.CtViewListbox->currentRow());
    page_.UpdateCtPageState();
}

std::shared_ptr<void> TCtViewMgr::HoldPatient(const std::string& Driver)
{
    return host_.HoldPatient(Driver.empty() ? "CT driver" : Driver);
}

// The host must already report no open patient when it calls this, because UpdateCtPageState asks
// the host, not the manager, before it enables import and acquisition.
void TCtViewMgr::PatientClosed()
{
    ClearPatient();
    page_.CtViewListbox->Clear();
    page_.UpdateCtPageState();
}

// ---- the page ----

TCtViewPage::TCtViewPage(ICtPageHost& Host, QWidget* Parent) : QWidget(Parent), host_(Host)
{
    setObjectName("CtViewPage");
    CtViewListbox = new TO3CtViewListbox(this);
    CtViewListbox->setObjectName("CtViewListbox");
    CtViewDriverCb = new QComboBox(this);
    CtViewDriverCb->setObjectName("CtViewDriverCb");
    CtViewOpenBtn = Button(this, "CtViewOpenBtn", "document-open");
    CtViewDeleteBtn = Button(this, "CtViewDeleteBtn", "edit-delete");
    CtViewImportBtn = Button(this, "CtViewImportBtn", "document-open");
    CtViewBrowseBtn = Button(this, "CtViewBrowseBtn", "folder-open");
    ExportCtBtn = Button(this, "ExportCtBtn", "document-save-as");
    AcquireCtBtn = Button(this, "AcquireCtBtn", "camera-photo");
    CtPlugConfigurationBtn = Button(this, "CtPlugConfigurationBtn", "preferences-system");
    CtViewPackedBtn = ToolButton(this, "CtViewPackedBtn", "package-x-generic");
    CtViewUnpackedBtn = ToolButton(this, "CtViewUnpackedBtn", "folder");
    CtViewPackNewCk = new QCheckBox(this);
    CtViewPackNewCk->setObjectName("CtViewPackNewCk");
    CtPropertiesPopupMenu = new QMenu(this);
    CtPropertiesPopupMenu->setObjectName("CtPropertiesPopupMenu");
    CtLocalsettingsItem = CtPropertiesPopupMenu->addAction(QString());
    CtLocalsettingsItem->setObjectName("CtLocalsettingsItem");
    CtLocalsettingsItem->setCheckable(true);
    CtPlugConfigurationItem = CtPropertiesPopupMenu->addAction(QString());
    CtPlugConfigurationItem->setObjectName("CtPlugConfigurationItem");

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CtViewDriverCb, CtViewOpenBtn, CtViewDeleteBtn, CtViewImportBtn,
                                                       CtViewBrowseBtn, ExportCtBtn, AcquireCtBtn, CtPlugConfigurationBtn,
                                                       CtViewPackedBtn, CtViewUnpackedBtn, CtViewPackNewCk})
        buttons->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(CtViewListbox);

    // Comes after the widgets, which the manager reaches through the page, and before the
    // connections, whose slots use manager_ without a check.
    manager_ = std::make_unique<TCtViewMgr>(*this, host_);

    connect(CtViewListbox, &QListWidget::currentRowChanged, this, [this] { UpdateCtPageState(); });
    connect(CtViewDriverCb, &QComboBox::currentIndexChanged, this, [this] { UpdateCtPageState(); });
    auto open = [this] {
        Guarded([&] {
            // The local pointer keeps the recording alive during the command, even if a rescan
            // replaces its row.
            if (const IntfPtr<ICtRecording> r = SelectedRecording()) manager_->OpenRecording(*r);
        });
    };
    connect(CtViewOpenBtn, &QPushButton::clicked, this, open);
    connect(CtViewListbox, &QListWidget::itemDoubleClicked, this, open);
    connect(CtViewDeleteBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            if (IntfPtr<ICtRecording> r = SelectedRecording()) manager_->DeleteRecording(r);
        });
    });
    connect(CtViewImportBtn, &QPushButton::clicked, this, [this] { Guarded([&] { manager_->ImportFromFolder(); }); });
    connect(AcquireCtBtn, &QPushButton::clicked, this,
            [this] { Guarded([&] { manager_->TakeRecordingWithSelectedDriver(); }); });
    connect(CtViewBrowseBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            if (const IntfPtr<ICtRecording> r = SelectedRecording()) manager_->ShowInExplorer(*r);
        });
    });
    // The temporary pointer lives until the call returns; without a selection the manager gets
    // null.
    connect(ExportCtBtn, &QPushButton::clicked, this,
            [this] { Guarded([&] { manager_->ExportSelected(SelectedRecording().get()); }); });
    // Uses clicked, not toggled: UpdateCtPageState sets these buttons with setChecked, which must
    // not pack or unpack anything.
    connect(CtViewPackedBtn, &QToolButton::clicked, this, [this] { Guarded([&] { manager_->PackSelected(true); }); });
    connect(CtViewUnpackedBtn, &QToolButton::clicked, this, [this] { Guarded([&] { manager_->PackSelected(false); }); });
    // toggled also fires when the window sets the box from the options, hence the check before
    // writing.
    connect(CtViewPackNewCk, &QCheckBox::toggled, this, [this](bool On) {
        if (!host_.IsApplyingOptions()) host_.WriteDefaultPackCt(On);
    });
    connect(CtPlugConfigurationBtn, &QPushButton::clicked, this, [this] {
        CtPropertiesPopupMenu->popup(CtPlugConfigurationBtn->mapToGlobal(QPoint(0, CtPlugConfigurationBtn->height())));
    });
    connect(CtPlugConfigurationItem, &QAction::triggered, this, [this] {
        Guarded([&] {
            manager_->Configure(manager_->GetParentWindow());
            // Skipped when Configure raises, so a remembered failure then stays.
            host_.ForgetCtOpenFailure();
        });
    });
    // The driver's own settings group on this computer, or the shared one again.
    connect(CtLocalsettingsItem, &QAction::triggered, this, [this] {
        Guarded([&] {
            TCtDriver* driver = manager_->GetSelectedCtDriver();
            if (driver == nullptr) return;
            if (driver->QuerySettingsScope())
                driver->EndSettingsScope();
            else
                driver->BeginSettingsScope();
        });
        // The action flips its own check mark when triggered. This sets it back to the driver's
        // real scope, also after an error or without a driver.
        UpdateCtPageState();
    });
    UpdateCtPageState();
}

// manager_ is a member and is destroyed before the QWidget base deletes the child list box, so the
// rows cannot be left to that.
TCtViewPage::~TCtViewPage()
{
    // The listed recordings hold their drivers: they go before the manager frees the libraries.
    CtViewListbox->Clear();
}

// After the error box the slot carries on behind the Guarded call, which the local settings item
// relies on.
template <class F>
void TCtViewPage::Guarded(F Command)
{
    try {
        Command();
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
    }
}

IntfPtr<ICtRecording> TCtViewPage::SelectedRecording() const
{
    // With no recordings in the manager, a row still listed does not count as selected.
    return manager_ && manager_->GetRecordingCount() > 0 ? CtViewListbox->GetItem(CtViewListbox->currentRow())
                                                         : IntfPtr<ICtRecording>();
}

// Two drivers matter here and may differ. If the selected recording came from driver A while the
// box shows B, then A decides on delete, pack, browse and export, and B on import, acquisition and
// settings.
void TCtViewPage::UpdateCtPageState()
{
    const IntfPtr<ICtRecording> recording = SelectedRecording();
    const IntfPtr<ICtDriver> driver = recording ? DriverOf(*recording) : IntfPtr<ICtDriver>();
    const uint32_t bits = driver ? driver->GetCapabilities() : 0;
    // Export is recognised by an interface the driver supports, not by a capability bit.
    const bool exports = driver && Supports<ICtExportRecording>(static_cast<IInterface*>(driver.get()));
    const bool has = recording && driver;

    CtViewOpenBtn->setEnabled(has && host_.IsFunctionAllowed(FnOpenImage));
    // The test of has comes first, so the date is never read from a null recording.
    CtViewDeleteBtn->setEnabled(has && (bits & CtCanDelete) &&
                                (host_.IsFunctionAllowedForDate(FnDeleteOwnDate, recording->GetDateTime()) ||
                                 host_.IsFunctionAllowed(FnDeleteAll)));
    const bool pack = has && (bits & CtCanPack) && host_.IsFunctionAllowed(FnConfigure);
    CtViewPackNewCk->setEnabled(pack);
    CtViewPackedBtn->setEnabled(pack);
    CtViewUnpackedBtn->setEnabled(pack);
    const bool packed = has && driver->IsPacked(recording.get());
    CtViewPackedBtn->setChecked(packed);
    // Qt ignores unchecking the checked button of an exclusive group, so the change comes from
    // whichever call passes true. Without a recording the unpacked button ends up checked.
    CtViewUnpackedBtn->setChecked(!packed);
    CtViewBrowseBtn->setEnabled(has && (bits & CtCanBrowse) && host_.IsFunctionAllowed(FnBrowse));
    ExportCtBtn->setVisible(has && exports && host_.IsFunctionAllowed(FnExport));

    TCtDriver* chosen = manager_ ? manager_->ChosenDriver() : nullptr;
    if (chosen == nullptr) {
        CtViewImportBtn->setEnabled(false);
        AcquireCtBtn->setEnabled(false);
        CtPlugConfigurationBtn->setEnabled(false);
        CtPlugConfigurationItem->setEnabled(false);
        CtLocalsettingsItem->setChecked(false);
        // Without a driver there are no settings to keep locally.
        CtLocalsettingsItem->setEnabled(false);
        return;
    }
    const uint32_t driverBits = chosen->GetCapabilities();
    const bool patient = host_.IsPatientOpen();
    // Either import bit is enough.
    CtViewImportBtn->setEnabled(patient && (driverBits & (CtCanImport | CtCanImportFiles)) &&
                                host_.IsFunctionAllowed(FnImportCt));
    AcquireCtBtn->setEnabled(patient && (driverBits & CtCanTakeRecording) && host_.IsFunctionAllowed(FnTakeCt));
    const bool configure = host_.IsFunctionAllowed(FnConfigure);
    CtPlugConfigurationBtn->setEnabled(configure);
    CtPlugConfigurationItem->setEnabled(configure);
    CtLocalsettingsItem->setEnabled(true);
    CtLocalsettingsItem->setChecked(chosen->QuerySettingsScope() && configure);
}

}  // namespace orbenta
