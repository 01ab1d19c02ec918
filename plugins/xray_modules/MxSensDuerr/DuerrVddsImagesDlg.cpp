/*
 * Shows the images VistaSoft holds for one patient and fetches a chosen one again through the
 * connection that opened the dialog. Execute looks up the imaging program's registration and runs
 * the dialog; its activation then requests the list, which is filtered to X-ray types and shown in
 * a tree. The tree items refer into the received list, so they must be removed before that list
 * changes. VDDS commands run the event loop while they wait, so a busy flag keeps a second command
 * from starting inside the first.
 */
#include "plugins/xray_modules/MxSensDuerr/DuerrVddsImagesDlg.h"

#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "links/vdds/VddsAcquisition.h"
#include "links/vdds/VddsParams.h"
#include "platform/rtl/DateTime.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrModule.h"

namespace orbenta::MxSensDuerr {

namespace {

// The time one wait step serves window events before the running command checks again whether it
// was cancelled.
constexpr int WaitStepMs = 50;
const QColor ShadedColour(247, 247, 247);

// One listed image; sorts by the tree's sort column as the dialog's rules say.
class TImageNode : public QTreeWidgetItem {
public:
    // The cell texts are made once here, while sorting by time still reads Info.
    explicit TImageNode(const TVddsImageInfo& Info) : Info(Info)
    {
        for (int column = 0; column < 4; ++column) setText(column, QString::fromStdString(CellText(column)));
    }

    bool operator<(const QTreeWidgetItem& Other) const override
    {
        // The cast holds because FillTree puts nothing but TImageNode items into this tree.
        const auto& other = static_cast<const TImageNode&>(Other);
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        // Newer first when ascending.
        if (column == TDuerrVddsImagesForm::colTime) return Info.DateTime > other.Info.DateTime;
        // The other columns compare as plain text, character by character, so "18" sorts before
        // "8".
        return text(column).toStdString() < other.text(column).toStdString();
    }

    // A reference into the dialog's image list, not a copy: the item must not outlive the list
    // entry.
    const TVddsImageInfo& Info;

private:
    // A text that cannot be made shows why.
    std::string CellText(int Column) const
    {
        try {
            switch (Column) {
            // A zero date means none was given and leaves the cell empty instead of showing the
            // calendar's start.
            case TDuerrVddsImagesForm::colTime: return Info.DateTime == 0 ? std::string() : FormatDateTime("c", Info.DateTime);
            case TDuerrVddsImagesForm::colType: return Info.TYPE;
            case TDuerrVddsImagesForm::colTeeth: return Info.TEETH;
            default: return Info.XRAYCOMMENT;
            }
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

// A command's failure: VistaSoft's own error text was shown by the result callback already.
void RunCommand(const std::function<void()>& Command)
{
    try {
        Command();
    } catch (const EVddsCommandException& e) {
        // The exact counterpart of the test in OnCommandResult, so each failure gives one message.
        // Level 5 with a text was shown there; level 0, or an empty text, is shown here.
        if (e.ErrorLevel == 0 || e.ErrorText.empty()) ShowErrorMsg(e.what());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

}  // namespace

// Decides which entries FillTree lists. Numbers 5, 6, 10 to 18, 22 to 28 and 31 are left out, as
// is everything below 1 or above 32.
bool IsVddsXrayType(int32_t TypeNr)
{
    return (TypeNr >= 1 && TypeNr <= 4) || (TypeNr >= 7 && TypeNr <= 9) || (TypeNr >= 19 && TypeNr <= 21) ||
           TypeNr == 29 || TypeNr == 30 || TypeNr == 32;
}

TDuerrVddsImagesForm::TDuerrVddsImagesForm(QWidget* Parent)
    : QDialog(Parent),
      MainPanel(new QWidget(this)),
      ImagesListView(new QTreeWidget(MainPanel)),
      DownloadBtn(new QPushButton(QString::fromStdString(GetLangStr(1729)), MainPanel)),
      CloseBtn(new QPushButton(QString::fromStdString(GetLangStr(371)), MainPanel))
{
    setObjectName("DuerrVddsImagesForm");
    setWindowTitle("Duerr VDDS VistaSoft images");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(483, 521);
    MainPanel->setObjectName("MainPanel");
    ImagesListView->setObjectName("ImagesListView");
    DownloadBtn->setObjectName("DownloadBtn");
    CloseBtn->setObjectName("CloseBtn");
    DownloadBtn->setIcon(QIcon::fromTheme("document-import"));
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));

    ImagesListView->setColumnCount(4);
    ImagesListView->setHeaderLabels({"Time", "Type", "Teeth", "Comment"});
    ImagesListView->setRootIsDecorated(false);
    ImagesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImagesListView->setAllColumnsShowFocus(true);
    QHeaderView* header = ImagesListView->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(false);
    for (const auto& [column, width] : {std::pair{colTime, 110}, {colType, 100}, {colTeeth, 70}, {colComment, 183}})
        ImagesListView->setColumnWidth(column, width);
    // The tree's built-in sorting is not switched on; clicks on the header reach HeaderClicked,
    // which keeps the column, order and shading together.
    connect(header, &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClicked(Column); });
    connect(ImagesListView, &QTreeWidget::currentItemChanged, this, [this] { UpdateDownloadButton(); });
    connect(ImagesListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateDownloadButton(); });
    connect(ImagesListView, &QTreeWidget::itemDoubleClicked, this, [this] { DownloadSelected(); });
    connect(DownloadBtn, &QPushButton::clicked, this, [this] { DownloadSelected(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        // A command may still be waiting when the button is pressed. The flag makes its next wait
        // step report the cancellation.
        cancelled_ = true;
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DownloadBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto* panel = new QVBoxLayout(MainPanel);
    panel->addWidget(ImagesListView, 1);
    panel->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainPanel);

    // The first sort is by type; it shades that column but chooses no sort column.
    Shade(colType, true);
    // Runs a short nested event loop, so the dialog repaints and takes clicks while a command is
    // under way. This is also why reloads and downloads can be asked for in the middle of a
    // command.
    controller_.OnWait = [this](TVddsController&, bool& Cancel) {
        QEventLoop pause;
        QTimer::singleShot(WaitStepMs, &pause, &QEventLoop::quit);
        pause.exec();
        Cancel = cancelled_;
    };
    controller_.OnCommandResult = [](TVddsController&, const TVdssParamsCommandInfo&, const std::string& ErrorText,
                                     int32_t ErrorLevel) {
        if (ErrorLevel != 0 && !ErrorText.empty()) ShowErrorMsg(ErrorText);
    };
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    UpdateDownloadButton();
}

TDuerrVddsImagesForm::~TDuerrVddsImagesForm()
{
    // The items refer to entries of imageList_, and the tree widget itself is deleted only by the
    // base class, after this class's members are gone. Clearing it here removes the items first.
    ImagesListView->clear();
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

void TDuerrVddsImagesForm::Execute(TDuerrVistaSoftConnection* Connection, const std::string& BvsName, int32_t PrxNr,
                                   const std::string& PatId)
{
    controller_.SetActive(true);
    // Raised before the dialog appears; LoadImages catches it and shows the text.
    if (!controller_.ReadBvsRegisterInfo(BvsName, registerInfo_)) throw Exception("VistaSoft not registered for VDDS");
    connection_ = Connection;
    prxNr_ = PrxNr;
    patId_ = PatId;
    // The panel stays hidden until the first listing has ended. No request is made here: the
    // activation that comes with exec starts it.
    MainPanel->hide();
    exec();
}

void TDuerrVddsImagesForm::changeEvent(QEvent* Event)
{
    QDialog::changeEvent(Event);
    // The reload is queued so that the command, with its nested event loops, runs after this event
    // has been handled and not within it. Returning to the dialog from another window refreshes
    // the list in the same way.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, [this] { ReloadImageList(); }, Qt::QueuedConnection);
}

void TDuerrVddsImagesForm::ReloadImageList()
{
    // A command in progress serves the window's events, among them further activations; and
    // after a failed listing the closed error box would activate the dialog and ask again.
    if (busy_ || listFailed_) return;
    if (!DuerrAcquisitionExists()) {
        ImagesListView->clear();
        imageList_.Clear();
        MainPanel->show();
        return;
    }
    busy_ = true;
    // RunCommand swallows the exception after showing it, so this flag is how the code below
    // learns whether the request got through.
    bool listed = false;
    RunCommand([&] {
        TVddsImageDescriptionsRequestParams params;
        params.PVS = DuerrPvsName;
        params.BVS = registerInfo_.SectionName;
        params.PRXNR = std::to_string(prxNr_);
        params.PATID = patId_;
        params.PVSIMP = false;
        params.THUMBNAILS = false;
        // The items must go before the request refills the list they refer to.
        ImagesListView->clear();
        controller_.RequestImageDescriptions(registerInfo_, params, imageList_);
        listed = true;
    });
    busy_ = false;
    // After a failure this stays set for the life of the dialog, as the early return above then
    // skips every further reload.
    listFailed_ = !listed;
    // Runs after a failure too, since it is what makes the panel and its close button visible.
    FillTree();
}

void TDuerrVddsImagesForm::FillTree()
{
    ImagesListView->clear();
    for (int32_t i = 0; i < imageList_.Count(); ++i)
        if (IsVddsXrayType(imageList_[i].TYPENR)) ImagesListView->addTopLevelItem(new TImageNode(imageList_[i]));
    SortBy(colType, Qt::DescendingOrder);
    // Fresh rows have no background yet, so the shading is applied again. Shading with true
    // inserts a column the set already holds and so leaves the set unchanged during the loop;
    // passing false here would erase from it.
    for (int column : shaded_) Shade(column, true);
    UpdateDownloadButton();
    MainPanel->show();
}

void TDuerrVddsImagesForm::HeaderClicked(int Column)
{
    if (sortColumn_ >= 0) Shade(sortColumn_, false);
    // A new column starts ascending and a further click on it reverses the order. For the time
    // column, the first click lists the newest image on top and the second the oldest.
    if (Column != sortColumn_) {
        sortColumn_ = Column;
        sortOrder_ = Qt::AscendingOrder;
    } else {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    Shade(sortColumn_, true);
    ImagesListView->header()->setSortIndicatorShown(true);
    SortBy(sortColumn_, sortOrder_);
}

void TDuerrVddsImagesForm::SortBy(int Column, Qt::SortOrder Order)
{
    ImagesListView->sortItems(Column, Order);
    // Until a header has been clicked no column counts as chosen, so the list is sorted without
    // showing an arrow.
    if (sortColumn_ < 0) ImagesListView->header()->setSortIndicatorShown(false);
}

void TDuerrVddsImagesForm::Shade(int Column, bool On)
{
    if (On)
        shaded_.insert(Column);
    else
        shaded_.erase(Column);
    // Colours only the rows present now. The set remembers the column for rows added later, and an
    // empty brush restores the normal background.
    for (int i = 0; i < ImagesListView->topLevelItemCount(); ++i)
        ImagesListView->topLevelItem(i)->setBackground(Column, On ? QBrush(ShadedColour) : QBrush());
}

void TDuerrVddsImagesForm::UpdateDownloadButton() { DownloadBtn->setEnabled(!ImagesListView->selectedItems().isEmpty()); }

void TDuerrVddsImagesForm::DownloadSelected()
{
    const QList<QTreeWidgetItem*> selected = ImagesListView->selectedItems();
    // The button stays enabled during a command and a double click bypasses it, so the conditions
    // are tested here again.
    if (!DuerrAcquisitionExists() || selected.isEmpty() || connection_ == nullptr || busy_) return;
    // Refers into the image list across the whole request. The busy flag set next keeps a reload
    // from replacing that list meanwhile.
    const TVddsImageInfo& info = static_cast<const TImageNode*>(selected.front())->Info;
    busy_ = true;
    RunCommand([&] {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        TVddsImageRequestParams params;
        params.PVS = DuerrPvsName;
        params.MmoIds = {info.MMOID};
        std::vector<std::string> paths;
        controller_.RequestImages(registerInfo_, params, paths);
        // One id is requested, so only the first file is used; without a file nothing happens.
        // Delivery runs inside RunCommand, so an unreadable image ends in a message and the busy
        // flag is still reset.
        if (!paths.empty()) connection_->ImageReceived(TVddsAcquisitionImgInfo::FromDescription(info, paths.front()));
    });
    busy_ = false;
}

}  // namespace orbenta::MxSensDuerr
