#include "app/mainwindow/CtViewPage.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

// Role functions of the page.
constexpr int32_t FnOpenImage = 2000;
constexpr int32_t FnDeleteOwnDate = 3000;
constexpr int32_t FnDeleteAll = 3002;
constexpr int32_t FnExport = 3006;
constexpr int32_t FnImportCt = 3030;
constexpr int32_t FnTakeCt = 3031;
constexpr int32_t FnConfigure = 4005;
constexpr int32_t FnBrowse = 5001;

QPushButton* Button(QWidget* Parent, const char* Name, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), QString(), Parent);
    button->setObjectName(Name);
    return button;
}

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

ICtDriver* TCtViewMgr::GetSelectedDriver()
{
    const int index = page_.CtViewDriverCb->currentIndex();
    if (index < 0 || index >= static_cast<int>(Drivers().size())) {
        LogDevice("GetSelectedCtDriver failed, because CtViewDriverCb.ItemIndex<0", 1);
        return nullptr;
    }
    host_.WriteDefaultCtPlugIndex(index);
    return Drivers()[static_cast<size_t>(index)].get();
}

void TCtViewMgr::AddRecording(const TCtRecordingPtr& Recording)
{
    page_.AddRow(Recording);
    page_.CtViewListbox->setCurrentRow(page_.CtViewListbox->count() - 1);
    page_.UpdateCtPageState();
    host_.UpdateStatusViewButtons();
}

void* TCtViewMgr::GetParentWindow() { return page_.window(); }

bool TCtViewMgr::GetPackNewRecordings() { return page_.CtViewPackNewCk->isChecked(); }

bool TCtViewMgr::ScanRecordings()
{
    const bool result = TCtViewMgrBase::ScanRecordings();
    const TCtRecordingPtr selected = page_.RecordingAt(page_.CtViewListbox->currentRow());
    for (int32_t row = static_cast<int32_t>(page_.rows_.size()) - 1; row >= 0; --row) {
        const TCtRecordingPtr& old = page_.rows_[static_cast<size_t>(row)];
        if (TCtRecordingPtr found = FindRecording(old->Driver(), old->FolderName()))
            page_.rows_[static_cast<size_t>(row)] = std::move(found);
        else
            page_.RemoveRow(row);
    }
    for (int32_t i = 0; i < GetRecordingCount(); ++i) {
        const TCtRecordingPtr recording = GetRecording(i);
        if (std::find(page_.rows_.begin(), page_.rows_.end(), recording) == page_.rows_.end()) page_.AddRow(recording);
    }
    int32_t select = -1;
    if (selected)
        for (size_t row = 0; row < page_.rows_.size(); ++row)
            if (page_.rows_[row]->Driver() == selected->Driver() && page_.rows_[row]->Id() == selected->Id())
                select = static_cast<int32_t>(row);
    if (select < 0 && !page_.rows_.empty()) select = 0;
    page_.CtViewListbox->setCurrentRow(select);
    for (size_t row = 0; row < page_.rows_.size(); ++row)
        page_.CtViewListbox->item(static_cast<int>(row))->setText(QString::fromStdString(page_.rows_[row]->Caption()));
    page_.UpdateCtPageState();
    return result;
}

void TCtViewMgr::PackSelected(bool Pack)
{
    CheckPatientSelected();
    const int row = page_.CtViewListbox->currentRow();
    const TCtRecordingPtr recording = page_.RecordingAt(row);
    if (!recording) return;
    recording->Pack(Pack);
    page_.CtViewListbox->item(row)->setText(QString::fromStdString(recording->Caption()));
    page_.UpdateCtPageState();
}

void TCtViewMgr::LoadDriverList()
{
    page_.CtViewDriverCb->clear();
    for (const auto& driver : Drivers()) page_.CtViewDriverCb->addItem(QString::fromStdString(driver->Name()));
    if (Drivers().size() == 1) page_.CtViewDriverCb->setCurrentIndex(0);
}

// ---- the page ----

TCtViewPage::TCtViewPage(ICtPageHost& Host, QWidget* Parent) : QWidget(Parent), host_(Host)
{
    setObjectName("CtViewPage");
    CtViewListbox = new QListWidget(this);
    CtViewListbox->setObjectName("CtViewListbox");
    CtViewDriverCb = new QComboBox(this);
    CtViewDriverCb->setObjectName("CtViewDriverCb");
    CtViewOpenBtn = Button(this, "CtViewOpenBtn", "document-open");
    CtViewDeleteBtn = Button(this, "CtViewDeleteBtn", "edit-delete");
    CtViewImportBtn = Button(this, "CtViewImportBtn", "document-import");
    CtViewBrowseBtn = Button(this, "CtViewBrowseBtn", "folder-open");
    ExportCtBtn = Button(this, "ExportCtBtn", "document-export");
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

    manager_ = std::make_unique<TCtViewMgr>(*this, host_);

    auto selected = [this] { return SelectedRecording(); };
    connect(CtViewListbox, &QListWidget::currentRowChanged, this, [this] { UpdateCtPageState(); });
    connect(CtViewDriverCb, &QComboBox::currentIndexChanged, this, [this] { UpdateCtPageState(); });
    auto open = [this, selected] {
        Guarded([&] {
            if (const TCtRecordingPtr r = selected()) manager_->OpenRecording(*r, false);
        });
    };
    connect(CtViewOpenBtn, &QPushButton::clicked, this, open);
    connect(CtViewListbox, &QListWidget::itemDoubleClicked, this, open);
    connect(CtViewDeleteBtn, &QPushButton::clicked, this, [this, selected] {
        Guarded([&] {
            if (const TCtRecordingPtr r = selected()) manager_->DeleteRecording(*r);
        });
    });
    connect(CtViewImportBtn, &QPushButton::clicked, this, [this] { Guarded([&] { manager_->ImportFromFolder(); }); });
    connect(AcquireCtBtn, &QPushButton::clicked, this, [this] { Guarded([&] { manager_->TakeRecording({}, 0); }); });
    connect(CtViewBrowseBtn, &QPushButton::clicked, this, [this, selected] {
        Guarded([&] {
            if (const TCtRecordingPtr r = selected()) manager_->ShowInExplorer(*r);
        });
    });
    connect(CtViewPackedBtn, &QToolButton::clicked, this, [this] { Guarded([&] { manager_->PackSelected(true); }); });
    connect(CtViewUnpackedBtn, &QToolButton::clicked, this, [this] { Guarded([&] { manager_->PackSelected(false); }); });
    connect(CtViewPackNewCk, &QCheckBox::toggled, this, [this](bool On) {
        if (!host_.IsApplyingOptions()) host_.WriteDefaultPackCt(On);
    });
    connect(CtPlugConfigurationBtn, &QPushButton::clicked, this, [this] {
        CtPropertiesPopupMenu->popup(CtPlugConfigurationBtn->mapToGlobal(QPoint(0, CtPlugConfigurationBtn->height())));
    });
    connect(CtPlugConfigurationItem, &QAction::triggered, this, [this] {
        Guarded([&] {
            manager_->Configure();
            host_.ForgetCtOpenFailure();
        });
    });
    connect(CtLocalsettingsItem, &QAction::triggered, this, [this] {
        if (ICtDriver* driver = manager_->GetSelectedDriver()) CtLocalsettingsItem->setChecked(host_.ToggleLocalSettings(*driver));
    });
    UpdateCtPageState();
}

TCtViewPage::~TCtViewPage() = default;

template <class F>
void TCtViewPage::Guarded(F Command)
{
    try {
        Command();
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
    }
}

void TCtViewPage::AddRow(const TCtRecordingPtr& Recording)
{
    rows_.push_back(Recording);
    CtViewListbox->addItem(QString::fromStdString(Recording->Caption()));
}

void TCtViewPage::RemoveRow(int32_t Row)
{
    rows_.erase(rows_.begin() + Row);
    delete CtViewListbox->takeItem(Row);
}

TCtRecordingPtr TCtViewPage::RecordingAt(int32_t Row) const
{
    return Row >= 0 && Row < static_cast<int32_t>(rows_.size()) ? rows_[static_cast<size_t>(Row)] : nullptr;
}

TCtRecordingPtr TCtViewPage::SelectedRecording() const
{
    return manager_ && manager_->GetRecordingCount() > 0 ? RecordingAt(CtViewListbox->currentRow()) : nullptr;
}

void TCtViewPage::UpdateCtPageState()
{
    const TCtRecordingPtr recording = SelectedRecording();
    ICtDriver* driver = recording ? recording->Driver() : nullptr;
    const uint32_t bits = driver ? driver->Capabilities() : 0;
    const bool exports = driver && driver->CanExport();
    const bool has = recording != nullptr;

    CtViewOpenBtn->setEnabled(has && host_.IsFunctionAllowed(FnOpenImage));
    CtViewDeleteBtn->setEnabled(has && (bits & CtCanDelete) &&
                                (host_.IsFunctionAllowedForDate(FnDeleteOwnDate, recording->Date()) ||
                                 host_.IsFunctionAllowed(FnDeleteAll)));
    const bool pack = has && (bits & CtCanPack) && host_.IsFunctionAllowed(FnConfigure);
    CtViewPackNewCk->setEnabled(pack);
    CtViewPackedBtn->setEnabled(pack);
    CtViewUnpackedBtn->setEnabled(pack);
    const bool packed = has && recording->IsPacked();
    CtViewPackedBtn->setChecked(packed);
    CtViewUnpackedBtn->setChecked(!packed);
    CtViewBrowseBtn->setEnabled(has && (bits & CtCanBrowse) && host_.IsFunctionAllowed(FnBrowse));
    ExportCtBtn->setVisible(has && exports && host_.IsFunctionAllowed(FnExport));

    const int index = CtViewDriverCb->currentIndex();
    ICtDriver* selectedDriver = manager_ && index >= 0 && index < static_cast<int>(manager_->Drivers().size())
                                    ? manager_->Drivers()[static_cast<size_t>(index)].get()
                                    : nullptr;
    if (!selectedDriver) {
        CtViewImportBtn->setEnabled(false);
        AcquireCtBtn->setEnabled(false);
        CtPlugConfigurationBtn->setEnabled(false);
        CtPlugConfigurationItem->setEnabled(false);
        CtLocalsettingsItem->setChecked(false);
        return;
    }
    const uint32_t driverBits = selectedDriver->Capabilities();
    const bool patient = host_.IsPatientOpen();
    CtViewImportBtn->setEnabled(patient && (driverBits & (CtCanImport | CtCanImportFiles)) &&
                                host_.IsFunctionAllowed(FnImportCt));
    AcquireCtBtn->setEnabled(patient && (driverBits & CtCanTakeRecording) && host_.IsFunctionAllowed(FnTakeCt));
    const bool configure = host_.IsFunctionAllowed(FnConfigure);
    CtPlugConfigurationBtn->setEnabled(configure);
    CtPlugConfigurationItem->setEnabled(configure);
    CtLocalsettingsItem->setChecked(selectedDriver->KeepsLocalSettings() && configure);
}

}  // namespace orbenta
