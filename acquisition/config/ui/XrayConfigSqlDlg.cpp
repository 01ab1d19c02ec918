#include "acquisition/config/ui/XrayConfigSqlDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/config/ui/DeviceCombinationsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

QString Text(int Id) { return QString::fromStdString(GetLangStr(Id)); }

// The hourglass while the pages load.
struct THourGlass {
    THourGlass() { PushHourGlass(); }
    ~THourGlass() { PopCursor(); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

}  // namespace

TXrayConfigSqlDlg::TXrayConfigSqlDlg(TXrayConfigSqlSources Sources, QWidget* Parent)
    : QDialog(Parent), sources_(std::move(Sources))
{
    if (!sources_.Storage) throw Exception("Cannot load/store settings: database is not opened");
    setObjectName("XrayConfigSqlDlg");
    setWindowTitle(Text(1480));
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Connections = new TDeviceConnectionsFrame(sources_.Cache, sources_.Manager, Pages);
    Combinations = new TDeviceCombinationsFrame(sources_.Cache, Pages);
    Pages->addTab(Connections, Text(1841));
    Pages->addTab(Combinations, Text(1821));

    auto* filter = new QGroupBox(Text(500), this);
    LocationCheckBox = new QCheckBox(QString::fromStdString(GetLangStr(1819) + ":"), filter);
    LocationCheckBox->setObjectName("LocationCheckBox");
    LocationCombo = new QComboBox(filter);
    LocationCombo->setObjectName("LocationCombo");
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(LocationCheckBox);
    filterRow->addWidget(LocationCombo, 1);
    auto* buttons = new QDialogButtonBox(this);
    CloseBtn = buttons->addButton(Text(371), QDialogButtonBox::RejectRole);
    CloseBtn->setObjectName("CloseBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(Pages, 1);
    layout->addWidget(buttons);

    Connections->OnChange = [this](TConfigListFrame&, TObject* Record, TConfigChange Kind) {
        Combinations->ConnectionChanged(static_cast<TCfgDeviceConnection*>(Record), Kind);
    };
    connect(buttons, &QDialogButtonBox::rejected, this, &TXrayConfigSqlDlg::reject);
    connect(LocationCheckBox, &QCheckBox::clicked, this, &TXrayConfigSqlDlg::FilterChanged);
    connect(LocationCombo, &QComboBox::activated, this, [this] {
        LocationCheckBox->setChecked(true);
        FilterChanged();
    });
    connect(Pages, &QTabWidget::currentChanged, this, &TXrayConfigSqlDlg::PageChanged);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    Pages->setCurrentIndex(0);
    Load();
}

TXrayConfigSqlDlg::~TXrayConfigSqlDlg()
{
    Connections->OnChange = nullptr;
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

void TXrayConfigSqlDlg::Load()
{
    THourGlass hourGlass;
    Combinations->ClearAll();
    Connections->ClearAll();
    scopes_.LoadFromFolder(sources_.ScopeFolder);
    if (sources_.DirectoryLocations) scopes_.LoadFromDirectory(sources_.DirectoryLocations);
    TStringList locations;
    scopes_.FillLocationList(locations);
    LocationCombo->clear();
    for (int i = 0; i < locations.Count(); ++i)
        LocationCombo->addItem(QString::fromStdString(locations[i]),
                               QVariant::fromValue(reinterpret_cast<quintptr>(locations.Objects(i))));
    LocationCombo->model()->sort(0);
    LocationCombo->setCurrentIndex(0);
    Connections->Setup(scopes_, sources_.Storage);
    Combinations->Setup(sources_.Storage, [this] { return Connections->AllConnections(); });
}

void TXrayConfigSqlDlg::FilterChanged()
{
    const bool enabled = LocationCheckBox->isChecked();
    const auto* location = reinterpret_cast<const TCfgLocation*>(LocationCombo->currentData().value<quintptr>());
    const std::string id = enabled && location != nullptr ? location->ID : std::string();
    Connections->SetLocationFilter(enabled, id);
    Combinations->SetLocationFilter(enabled, id);
}

TConfigListFrame* TXrayConfigSqlDlg::FrameOf(int Index) const
{
    return Index == 0 ? static_cast<TConfigListFrame*>(Connections) : Index == 1 ? Combinations : nullptr;
}

void TXrayConfigSqlDlg::PageChanged(int Index)
{
    if (reverting_) return;
    const int left = currentPage_;
    if (TConfigListFrame* frame = FrameOf(left); frame != nullptr && !frame->SaveChanges(true)) {
        // The page that was left keeps its unsaved edits: it stays.
        reverting_ = true;
        Pages->setCurrentIndex(left);
        reverting_ = false;
        return;
    }
    currentPage_ = Index;
    if (left == 0 && Index == 1 && Connections->Selected() != nullptr)
        Combinations->SelectFirstUsingConnection(static_cast<const TCfgDeviceConnection*>(Connections->Selected()));
}

void TXrayConfigSqlDlg::reject()
{
    for (TConfigListFrame* frame : {static_cast<TConfigListFrame*>(Connections), static_cast<TConfigListFrame*>(Combinations)})
        if (!frame->SaveChanges(true)) return;
    Combinations->ClearAll();
    Connections->ClearAll();
    QDialog::reject();
}

}  // namespace orbenta
