/*
 * Polls the vendor database through the driver and keeps a checkable list in step with the result.
 * Execute takes the first scan as the baseline of known images; later scans from the timer, the
 * button or window activation go through CheckNow, replace the latest set and let RefreshList
 * reconcile the rows. The shown images and the list widget run parallel, so one row index serves
 * both. The hand-over starts once the modal loop has ended.
 */
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraWaitForImagesDlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DDriver.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraHandOver.h"

namespace orbenta::CtPlugin {
namespace {

// Checks closer together than this would keep the database busy.
constexpr int64_t MinCheckSpacingMs = 1000;

// A steady clock ignores changes of the system time, so setting the clock back cannot hold up the
// checks.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QCheckBox* NamedCheckBox(const char* Name, const char* Text, QWidget* Parent)
{
    auto* box = new QCheckBox(Text, Parent);
    box->setObjectName(Name);
    return box;
}

}  // namespace

TScanoraWaitForImagesDlg::TScanoraWaitForImagesDlg(TScanora3DDriver& Driver, QWidget* Parent)
    : QDialog(Parent), driver_(Driver)
{
    setObjectName("ScanoraWaitForImagesDlg");
    setWindowTitle("Scanora");
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* options = new QHBoxLayout;
    AutoCheckImagesCk = NamedCheckBox("AutoCheckImagesCk", "Auto check images", this);
    OnlyNewImagesCk = NamedCheckBox("OnlyNewImagesCk", "Only show new images", this);
    ScanImagesBtn = DialogButton("view-refresh", "Scan images", "ScanImagesBtn", this);
    options->addWidget(AutoCheckImagesCk);
    options->addWidget(OnlyNewImagesCk);
    options->addStretch();
    options->addWidget(ScanImagesBtn);
    layout->addLayout(options);
    ImagesList = new QListWidget(this);
    ImagesList->setObjectName("ImagesList");
    ImagesList->setMinimumSize(420, 220);
    layout->addWidget(ImagesList);
    auto* buttons = new QHBoxLayout;
    ImportBtn = DialogButton("document-import", "Import", "ImportBtn", this);
    ImportBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", "Cancel", "CancelBtn", this);
    buttons->addStretch();
    buttons->addWidget(ImportBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    CheckImagesTimer = new QTimer(this);
    CheckImagesTimer->setObjectName("CheckImagesTimer");

    connect(ImportBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ScanImagesBtn, &QPushButton::clicked, this, [this] { CheckNow(); });
    connect(CheckImagesTimer, &QTimer::timeout, this, [this] { CheckImagesTimerTimer(); });
    connect(AutoCheckImagesCk, &QCheckBox::toggled, this, [this](bool On) {
        // With the last check forgotten, the first tick after switching on scans without waiting
        // out the spacing.
        lastCheck_ = 0;
        if (On)
            CheckImagesTimer->start();
        else
            CheckImagesTimer->stop();
    });
    connect(OnlyNewImagesCk, &QCheckBox::toggled, this, [this] { RefreshList(); });
}

bool TScanoraWaitForImagesDlg::Execute()
{
    TScanora3DCfg& cfg = driver_.Cfg();
    {
        // Unblocked, the toggled handler would start the timer before its interval is set and the
        // baseline is scanned.
        const QSignalBlocker quiet(AutoCheckImagesCk);
        AutoCheckImagesCk->setChecked(cfg.AutoScanImages);
    }
    {
        const QSignalBlocker quiet(OnlyNewImagesCk);
        OnlyNewImagesCk->setChecked(cfg.ShowOnlyNewImages);
    }
    // A setting below the spacing is raised to it: 0 gives 1000 ms, while 2500 stays 2500.
    CheckImagesTimer->setInterval(std::max<int32_t>(cfg.ScanInterval, MinCheckSpacingMs));
    if (!driver_.ScanImages(knownImages_, true)) return false;
    // Both sets start equal, so with the filter on the list opens empty, and with it off the
    // images are listed unticked.
    latestImages_ = knownImages_;
    RefreshList();
    if (AutoCheckImagesCk->isChecked()) CheckImagesTimer->start();
    const bool imported = exec() == QDialog::Accepted;
    CheckImagesTimer->stop();
    // Stored ahead of the hand-over, so an error raised there does not lose the user's choice.
    cfg.AutoScanImages = AutoCheckImagesCk->isChecked();
    cfg.ShowOnlyNewImages = OnlyNewImagesCk->isChecked();
    if (imported) HandOverTicked();
    return imported;
}

bool TScanoraWaitForImagesDlg::event(QEvent* Event)
{
    const bool handled = QDialog::event(Event);
    // Back from the Scanora program: what it stored meanwhile is listed at once.
    if (Event->type() == QEvent::WindowActivate && isVisible()) CheckNow();
    return handled;
}

void TScanoraWaitForImagesDlg::CheckNow()
{
    // A slow query lets events run: a tick, a click or an activation then waits for the next turn.
    if (checking_) return;
    checking_ = true;
    const bool scanned = Rescan();
    checking_ = false;
    if (!scanned) reject();
}

bool TScanoraWaitForImagesDlg::Rescan()
{
    const IntfPtr<IInterface> busy = AutoHourGlass();
    if (!driver_.ScanImages(latestImages_, true)) return false;
    RefreshList();
    return true;
}

void TScanoraWaitForImagesDlg::CheckImagesTimerTimer()
{
    if (checking_ || (lastCheck_ != 0 && SteadyMilliseconds() - lastCheck_ < MinCheckSpacingMs)) return;
    CheckNow();
    // Stamped after the check, so a slow query does not use up the pause that follows it. Button
    // clicks and activations neither read nor set this time.
    lastCheck_ = SteadyMilliseconds();
}

void TScanoraWaitForImagesDlg::RefreshList()
{
    const bool onlyNew = OnlyNewImagesCk->isChecked();
    // Runs from the end because deleting a row shifts those behind it. The widget's item and the
    // shown image go together, which keeps the indexes aligned; takeItem passes ownership to the
    // caller, hence the delete.
    for (int row = shownImages_.Count() - 1; row >= 0; --row) {
        const std::string& guid = shownImages_.Item(row).ImageGuid;
        if (latestImages_.Find(guid) == nullptr || (onlyNew && knownImages_.Find(guid) != nullptr)) {
            delete ImagesList->takeItem(row);
            shownImages_.Delete(row);
        }
    }
    // Rows that survived keep their place and the user's ticks; missing images are appended. An
    // older image revealed by switching the filter off therefore lands below the new ones.
    for (int i = 0; i < latestImages_.Count(); ++i) {
        const TScanoraImage& image = latestImages_.Item(i);
        const bool known = knownImages_.Find(image.ImageGuid) != nullptr;
        if (SameText(image.Modality, ScanoraVolumeModality) || shownImages_.Find(image.ImageGuid) != nullptr ||
            (onlyNew && known))
            continue;
        shownImages_.Add(image);
        // Giving the list as parent appends the item at the end, the same position the image has
        // just taken in shownImages_.
        auto* item = new QListWidgetItem(
            QString::fromStdString(Format("%s (%s)", FormatDateTime("c", image.ImageTime, ProgramFormatSettings()), image.Modality)),
            ImagesList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(known ? Qt::Unchecked : Qt::Checked);
    }
}

void TScanoraWaitForImagesDlg::HandOverTicked()
{
    for (int row = 0; row < shownImages_.Count(); ++row) {
        const TScanoraImage& image = shownImages_.Item(row);
        if (ImagesList->item(row)->checkState() == Qt::Checked && !image.File.empty())
            HandOverScanoraImage(image, driver_.Cfg());
    }
}

}  // namespace orbenta::CtPlugin
