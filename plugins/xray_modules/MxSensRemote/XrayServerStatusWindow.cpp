/*
 * Leads the user through one X-ray request: pick among the images already waiting on the server,
 * or place a new request, follow its status and download the result. The constructor posts one
 * event that stays queued until Execute has set the request's data and runs the dialog's event
 * loop; its handler fetches the waiting images and starts a request if there are none. Poller
 * results also arrive as events, and null in poller_ marks those still queued as out of date. The
 * window and the poller share the API object, and steps that call the server run under Guarded, so
 * their errors end in a message box.
 */
#include "plugins/xray_modules/MxSensRemote/XrayServerStatusWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <thread>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensRemote/PaintingWait.h"
#include "plugins/xray_modules/common/FormPlacement.h"

namespace orbenta::MxSensRemote {
namespace {

// event() tells its own events apart by number alone, so this value must differ from the event
// types of TPollStatusEvent and TPollFailedEvent.
constexpr QEvent::Type kFetchWaitingImages = static_cast<QEvent::Type>(QEvent::User + 1);

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Zero stands for "no time" and gives an empty text; callers read SaveTime with the default 0, so
// an image without one shows a blank instead of a date.
std::string TimeText(TDateTime Time) { return Time == 0 ? std::string() : FormatDateTime("c", Time); }

// The images of a result set.
std::vector<IntfPtr<IPersistentValues>> Entries(IPersistentValues* List)
{
    // A null list gives an empty vector, so callers pass a server answer on without testing it.
    // The entries are held in IntfPtr, which lets a caller pass a temporary result set and go on
    // using its entries.
    std::vector<IntfPtr<IPersistentValues>> entries;
    if (List != nullptr)
        for (int32_t i = 0; i < List->GetCount(); ++i) entries.push_back(List->GetValuesAt(i, false));
    return entries;
}

// A null source gives an empty set rather than null, so FetchWaitingImages can read patient and
// clinic fields with defaults and needs no null test.
IntfPtr<IPersistentValues> CopyOf(IPersistentValues* Source)
{
    IntfPtr<IPersistentValues> copy = PvFactory().CreateValues(std::string());
    if (Source != nullptr) copy->Assign(Source, false);
    return copy;
}

}  // namespace

// ---- the image selection ----

TRemoteXraySelectImagesFrame::TRemoteXraySelectImagesFrame(QWidget* Parent, std::string LocalWorkplace)
    : QWidget(Parent), ImagesTreeView(new QTreeWidget(this)), localWorkplace_(std::move(LocalWorkplace))
{
    setObjectName("SelectImagesFrame");
    ImagesTreeView->setObjectName("ImagesTreeView");
    ImagesTreeView->setColumnCount(4);
    ImagesTreeView->setRootIsDecorated(false);
    ImagesTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImagesTreeView);
    // The signal fires for a change in each column; only column 0 carries the check mark.
    connect(ImagesTreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int Column) {
        if (Column == 0 && OnCheckedChanged) OnCheckedChanged();
    });
    SetColumnTitles();
}

void TRemoteXraySelectImagesFrame::SetColumnTitles()
{
    ImagesTreeView->setHeaderLabels({Q(GetLangStr(1950)), Q(GetLangStr(1527)), Q(GetLangStr(1938)), Q(GetLangStr(1937))});
}

void TRemoteXraySelectImagesFrame::Fill(IPersistentValues* List)
{
    // Building the rows sets check marks, which would call OnCheckedChanged for a half-filled
    // list. The caller has to refresh whatever depends on the count after Fill, as UpdateButtons
    // does for LoadBtn.
    const QSignalBlocker quiet(ImagesTreeView);
    ImagesTreeView->clear();
    images_ = Entries(List);
    for (const IntfPtr<IPersistentValues>& image : images_) {
        const std::string source = image->GetString("Source", "");
        auto* item = new QTreeWidgetItem(ImagesTreeView);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With the local workplace "Room1", images from "" and "room1" start checked, and one from
        // "Room2" starts unchecked.
        item->setCheckState(0, source.empty() || SameText(source, localWorkplace_) ? Qt::Checked : Qt::Unchecked);
        item->setText(1, Q(TimeText(image->GetDateTime("SaveTime", 0))));
        item->setText(2, Q(source));
        item->setText(3, Q(image->GetString("Modality", "")));
    }
}

int TRemoteXraySelectImagesFrame::CheckedCount() const { return static_cast<int>(GetCheckedImages().size()); }

// Row i belongs to images_[i]. Sorting, adding or removing rows without changing images_ in step
// would return the wrong images, or make at() throw.
std::vector<IntfPtr<IPersistentValues>> TRemoteXraySelectImagesFrame::GetCheckedImages() const
{
    std::vector<IntfPtr<IPersistentValues>> checked;
    for (int i = 0; i < ImagesTreeView->topLevelItemCount(); ++i)
        if (ImagesTreeView->topLevelItem(i)->checkState(0) == Qt::Checked) checked.push_back(images_.at(size_t(i)));
    return checked;
}

// ---- the window ----

TXrayServerStatusWindow::TXrayServerStatusWindow(TXrayServerApiTcp& Api, std::string LocalWorkplace,
                                                 uint32_t PollInterval)
    : StatusLabel(new QLabel(this)),
      SelectImagesFrame(new TRemoteXraySelectImagesFrame(this, std::move(LocalWorkplace))),
      LoadBtn(new QPushButton(Q(GetLangStr(1729)), this)),
      NewBtn(new QPushButton(Q(GetLangStr(337)), this)),
      CancelBtn(new QPushButton(Q(GetLangStr(119)), this)),
      DownloadLaterBtn(new QPushButton(Q(GetLangStr(1949)), this)),
      ProgressBar(new QProgressBar(this)),
      StatusBar(new QStatusBar(this)),
      ProgressTimer(new QTimer(this)),
      api_(Api),
      pollInterval_(PollInterval)
{
    setObjectName("XrayServerStatusWindow");
    setWindowTitle("Remote X-Ray");
    StatusLabel->setObjectName("StatusLabel");
    // Status lines contain text from the server and from errors; as plain text, nothing in them is
    // taken for markup.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setWordWrap(true);
    StatusLabel->setMinimumSize(468, 113);
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    SelectImagesFrame->setMinimumSize(471, 140);
    LoadBtn->setObjectName("LoadBtn");
    NewBtn->setObjectName("NewBtn");
    CancelBtn->setObjectName("CancelBtn");
    DownloadLaterBtn->setObjectName("DownloadLaterBtn");
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    ProgressTimer->setObjectName("ProgressTimer");
    ProgressTimer->setInterval(500);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {LoadBtn, NewBtn, CancelBtn, DownloadLaterBtn}) {
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
        // press one by accident.
        button->setAutoDefault(false);
        button->hide();
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(SelectImagesFrame);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar);
    layout->addWidget(StatusBar);
    SelectImagesFrame->hide();
    ProgressBar->hide();

    connect(LoadBtn, &QPushButton::clicked, this, [this] { Guarded([this] { LoadBtnClick(); }); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { Guarded([this] { NewBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(DownloadLaterBtn, &QPushButton::clicked, this, [this] { reject(); });
    // The bar replaces the status line only when the timer fires, so a transfer that ends before
    // that does not make the window flicker. Later ticks repeat the same show and hide and change
    // nothing.
    connect(ProgressTimer, &QTimer::timeout, this, [this] {
        ProgressBar->show();
        StatusBar->hide();
    });
    MxModuleBase::RestoreModuleFormPlacement(*this, 2, 2);
    QCoreApplication::postEvent(this, new QEvent(kFetchWaitingImages));
}

TXrayServerStatusWindow::~TXrayServerStatusWindow()
{
    // The poller posts to this window and uses api_, so it has to end while both still exist.
    StopPoller();
    MxModuleBase::StoreModuleFormPlacement(*this);
}

// The window is not reference counted (_AddRef and _Release do nothing), so an interface pointer
// obtained here does not keep it alive; its creator owns it.
HRESULT TXrayServerStatusWindow::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IAcquisitionEvents>(this, iid, obj);
}

// Meant for one call per window: the fetch event is posted once, by the constructor, the caption
// suffix is appended to the title, and processed_ is not reset. Parameters is kept as a pointer
// and must live until Execute returns.
bool TXrayServerStatusWindow::Execute(const TImageAcquireParameters& Parameters, TDeliverServerImage Deliver,
                                      const std::string& CaptionSuffix, IPersistentValues* Patient,
                                      IPersistentValues* Clinic)
{
    parameters_ = &Parameters;
    deliver_ = std::move(Deliver);
    clinic_ = CopyOf(Clinic);
    patient_ = CopyOf(Patient);
    // Cleans up on an exception as well. The poller stops first, since it uses the connection;
    // then the transfer hooks go, because they hold a pointer to this window and the API object
    // may outlive it.
    struct TEnd {
        TXrayServerStatusWindow& Window;
        ~TEnd()
        {
            Window.StopPoller();
            Window.HookTransfers(false);
            Window.clinic_ = nullptr;
            Window.patient_ = nullptr;
        }
    } end{*this};
    HookTransfers(true);
    StatusBar->show();
    ProgressBar->hide();
    StatusBar->showMessage(Q(Format(GetLangStr(770), Format("'%s:%d'", api_.GetHost(), api_.GetPort()))));
    setWindowTitle(windowTitle() + ": " + Q(CaptionSuffix));
    ShowStatus(0);
    const TPaintingWait painting;
    exec();
    return processed_;
}

// Exceptions must not pass through Qt's event dispatch, so button clicks and event handlers that
// may throw run their work through here.
void TXrayServerStatusWindow::Guarded(const std::function<void()>& Step)
{
    try {
        Step();
    } catch (const std::exception& e) {
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

bool TXrayServerStatusWindow::event(QEvent* Event)
{
    if (Event->type() == kFetchWaitingImages) {
        Guarded([this] { FetchWaitingImages(); });
        return true;
    }
    if (Event->type() == TPollStatusEvent::EventType) {
        const int32_t status = static_cast<TPollStatusEvent*>(Event)->Status;
        Guarded([this, status] { StatusChanged(status); });
        return true;
    }
    if (Event->type() == TPollFailedEvent::EventType) {
        PollingFailed();
        return true;
    }
    return QDialog::event(Event);
}

void TXrayServerStatusWindow::FetchWaitingImages()
{
    // Before Execute there is no request to look at.
    if (parameters_ == nullptr) return;
    // A DENTISTID that is missing or not a number is sent as clinic 0.
    imageList_ = api_.GetPatientImageList(StrToIntDef(clinic_->GetString("DENTISTID", ""), 0),
                                          patient_->GetString("PAT_PATIENTID", ""));
    if (imageList_) LogDevice(Format("%d images available", imageList_->GetCount()), 1);
    UpdateButtons();
    if (!imageList_ || imageList_->GetCount() == 0) StartRequest();
}

void TXrayServerStatusWindow::UpdateButtons()
{
    // A missing list and an empty one count the same: both switch to the layout without a
    // selection.
    const bool listing = imageList_ && imageList_->GetCount() > 0;
    if (listing) {
        StatusLabel->clear();
        SelectImagesFrame->Fill(imageList_.get());
        SelectImagesFrame->OnCheckedChanged = [this] { LoadBtn->setEnabled(SelectImagesFrame->CheckedCount() > 0); };
        // Fill reports no changes, so the first state of the button is set here; the callback
        // above handles later clicks.
        LoadBtn->setEnabled(SelectImagesFrame->CheckedCount() > 0);
    } else {
        SelectImagesFrame->OnCheckedChanged = nullptr;
    }
    NewBtn->setVisible(listing);
    CancelBtn->setVisible(listing);
    SelectImagesFrame->setVisible(listing);
    LoadBtn->setVisible(listing);
    DownloadLaterBtn->setVisible(!listing);
}

void TXrayServerStatusWindow::StartRequest()
{
    // The call blocks until the server answers. Images sent meanwhile reach ImageAcquired, which
    // gives them straight to deliver_.
    IntfPtr<IPersistentValues> result;
    // A failure was shown by AcquireImages; the window stays.
    if (!api_.AcquireImages(*parameters_, this, result, patient_.get(), clinic_.get()) || !result) return;
    // In worklist mode the answer holds only the item to follow, and the images are fetched later,
    // when StatusChanged sees status 3. Otherwise there is nothing to poll.
    if (result->GetBoolean("WorklistModeEnabled", false)) {
        worklistItemId_ = result->GetInteger("WorklisItemID", 0);
        poller_ = std::make_unique<TAsyncPollStatus>(this, pollInterval_, worklistItemId_, api_);
    } else {
        StatusLabel->setText(Q(GetLangStr(1955)));
    }
}

// Also leaves poller_ null, the sign by which StatusChanged and PollingFailed drop events that
// were queued earlier.
void TXrayServerStatusWindow::StopPoller() { poller_.reset(); }

void TXrayServerStatusWindow::ShowStatus(int32_t Status)
{
    static const std::pair<int32_t, int32_t> texts[] = {{1, 1956}, {2, 1957}, {3, 1940}, {4, 1958}};
    // Status 0 shows nothing, 1 to 4 show their language text, and an unknown status such as 7
    // shows "?7".
    std::string text = Status == 0 ? std::string() : Format("?%d", Status);
    for (const auto& [status, id] : texts)
        if (status == Status) text = GetLangStr(id);
    StatusLabel->setText(Q(text));
}

void TXrayServerStatusWindow::StatusChanged(int32_t Status)
{
    // Only a running poller tells of changes; one posted before it was stopped is out of date.
    if (!poller_) return;
    lastStatus_ = Status;
    ShowStatus(Status);
    // Status 1 or 2 keeps the poller running. Status 0, 3, 4 or higher ends the polling below, and
    // only 3 downloads images.
    if (Status != 0 && Status <= 2) return;
    // Must come before the download: DownloadImages processes events, and a queued status event
    // could otherwise enter this method again and start a second download.
    StopPoller();
    bool complete = true;
    if (Status == 3) {
        const IntfPtr<IPersistentValues> images = api_.GetWorklistImageList(worklistItemId_);
        if (images) LogDevice(Format("%d images available", images->GetCount()), 1);
        complete = DownloadImages(Entries(images.get()));
    }
    // Returns before processed_ is set, so Execute gives false, and the window stays open with the
    // message.
    if (Status == 0) {
        StatusLabel->setText(Q(GetLangStr(1961)));
        return;
    }
    // Set even if some images did not come, so Execute gives true when the user later closes the
    // window by hand.
    processed_ = true;
    // The lines of images that did not come stay readable until the user closes the window.
    if (complete) accept();
}

void TXrayServerStatusWindow::PollingFailed()
{
    if (!poller_) return;
    // The text belongs to the poller, so it is read before StopPoller destroys it.
    StatusLabel->setText(Q(poller_->ErrorText()));
    StopPoller();
}

bool TXrayServerStatusWindow::DownloadImages(const std::vector<IntfPtr<IPersistentValues>>& Images)
{
    if (Images.empty()) return true;
    // Tells CancelBtnClick that a download is running. The destructor clears the flag on an
    // exception too; otherwise Cancel could no longer close the window.
    struct TDownloading {
        bool& Flag;
        explicit TDownloading(bool& F) : Flag(F) { Flag = true; }
        ~TDownloading() { Flag = false; }
    } downloading{downloading_};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    std::string errorLines;
    int32_t loaded = 0;
    cancelRequested_ = false;
    const int32_t count = static_cast<int32_t>(Images.size());
    // Counts from 1 for the text "i of count"; the vector index is therefore i - 1.
    for (int32_t i = 1; i <= count; ++i) {
        StatusLabel->setText(Q(Format(GetLangStr(1960), i, count) + "\r\n\r\n" + errorLines));
        IPersistentValues& info = *Images[size_t(i - 1)];
        const int32_t imageId = info.GetInteger("ImageID", 0);
        const std::string time = TimeText(info.GetDateTime("SaveTime", 0));
        const std::string source = info.GetString("Source", "");
        if (IntfPtr<IPersistentValues> image = api_.GetXrayServerImage(imageId, parameters_->WorkplaceName)) {
            // Deleted on the server only once the host has it: else it waits there for a later try.
            if (deliver_(image.get())) {
                api_.DeleteXrayServerImage(imageId);
                ++loaded;
            }
        } else {
            // The server did not have the image, so its download history is asked who took it.
            // With no history the general text is used; otherwise the first entry's source is
            // named.
            const std::vector<IntfPtr<IPersistentValues>> history =
                Entries(api_.GetXrayServerDownloadHist(imageId).get());
            if (history.empty())
                errorLines += Format(GetLangStr(1959), time, source) + "\r\n";
            else
                errorLines += Format("Image '%s' from '%s' is already downloaded by '%s'", time, source,
                                     history.front()->GetString("Source", "")) +
                              "\r\n";
        }
        // Lets the label repaint and a click on Cancel arrive while this loop holds the main
        // thread. The flag is tested only between images: a cancel noticed after image 2 of 5
        // keeps the first two and skips the other three.
        QCoreApplication::processEvents();
        if (cancelRequested_) break;
    }
    StatusLabel->setText(Q(Format(GetLangStr(1596), loaded) + "\r\n\r\n" + errorLines));
    // A cancelled download did not bring every image: the window stays with what it says.
    return errorLines.empty() && !cancelRequested_;
}

bool TXrayServerStatusWindow::ConfirmForeignImages(const std::vector<IntfPtr<IPersistentValues>>& Images)
{
    // Images without a source belong to no other workplace and need no question. One foreign image
    // is named in a single sentence; with two or more, a heading is followed by one line for each.
    std::vector<IPersistentValues*> foreign;
    for (const IntfPtr<IPersistentValues>& image : Images) {
        const std::string source = image->GetString("Source", "");
        if (!source.empty() && source != parameters_->WorkplaceName) foreign.push_back(image.get());
    }
    if (foreign.empty()) return true;
    std::string question;
    if (foreign.size() == 1) {
        question = Format(GetLangStr(1954), TimeText(foreign[0]->GetDateTime("SaveTime", 0)),
                          foreign[0]->GetString("Source", ""));
    } else {
        question = GetLangStr(1952) + "\r\n";
        for (IPersistentValues* image : foreign)
            question += Format(GetLangStr(1951), TimeText(image->GetDateTime("SaveTime", 0)),
                               image->GetString("Source", "")) +
                        "\r\n";
    }
    question += "\r\n\r\n" + GetLangStr(1953);
    return AppMessageDlg(question, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
}

void TXrayServerStatusWindow::LoadBtnClick()
{
    // DownloadImages processes events, so a second click on either button could otherwise start
    // another download or request inside the running one.
    NewBtn->setEnabled(false);
    LoadBtn->setEnabled(false);
    if (!imageList_) return;
    if (SelectImagesFrame->isVisible()) {
        const std::vector<IntfPtr<IPersistentValues>> checked = SelectImagesFrame->GetCheckedImages();
        if (checked.empty() || !ConfirmForeignImages(checked)) return;
        SelectImagesFrame->hide();
        if (DownloadImages(checked)) accept();
    } else if (imageList_->GetCount() > 0) {
        if (DownloadImages(Entries(imageList_.get()))) accept();
    }
}

void TXrayServerStatusWindow::NewBtnClick()
{
    // Dropped before UpdateButtons, which then hides the selection and offers DownloadLaterBtn
    // while the new request runs.
    imageList_ = nullptr;
    UpdateButtons();
    StartRequest();
}

void TXrayServerStatusWindow::CancelBtnClick()
{
    // Closing the dialog would not stop the loop in DownloadImages, so during a download Cancel
    // only sets the flag that the loop reads.
    if (downloading_)
        cancelRequested_ = true;
    else
        reject();
}

void TXrayServerStatusWindow::HookTransfers(bool On)
{
    // The poller may be inside a call on its own thread; the lock keeps the callbacks from being
    // replaced while that call uses them.
    const std::lock_guard lock(api_.CallLock());
    THvxObjectsClient& client = api_.Client();
    // The calling thread is taken as the window's thread, so this must run on the main thread.
    const std::thread::id gui = std::this_thread::get_id();
    // The poller's calls report nothing: the window hears only of its own transfers, and always
    // through its queue.
    auto hook = [this, gui, On](THvxObjectsClient& Client) {
        // Without a protocol there is no connection to hook yet; OnConnected runs the same
        // function once there is one.
        if (Client.Protocol() == nullptr) return;
        THvxConnection& connection = *Client.Protocol()->Connection();
        if (!On) {
            connection.OnBeginTransfer = nullptr;
            connection.OnTransferProgress = nullptr;
            connection.OnEndTransfer = nullptr;
            return;
        }
        connection.OnBeginTransfer = [this, gui](TTransferDirection, int64_t) {
            if (std::this_thread::get_id() != gui) return;
            QMetaObject::invokeMethod(this, [this] { ProgressTimer->start(); }, Qt::QueuedConnection);
        };
        connection.OnTransferProgress = [this, gui](TTransferDirection, int64_t Done, bool&, int64_t Total) {
            // An unknown or zero total has no percentage, and the test also keeps the division
            // below from dividing by zero.
            if (std::this_thread::get_id() != gui || Total <= 0) return;
            // For example, 1500 of 4000 bytes is 37.5, which lround turns into 38.
            const int position = static_cast<int>(std::lround(double(Done) * 100.0 / double(Total)));
            QMetaObject::invokeMethod(this, [this, position] {
                if (ProgressBar->isVisible() && ProgressBar->value() != position) ProgressBar->setValue(position);
            }, Qt::QueuedConnection);
        };
        connection.OnEndTransfer = [this, gui](TTransferDirection) {
            if (std::this_thread::get_id() != gui) return;
            QMetaObject::invokeMethod(this, [this] {
                ProgressTimer->stop();
                ProgressBar->hide();
                StatusBar->show();
                // Back to zero, so the next transfer does not first show the last position of this
                // one.
                ProgressBar->setValue(0);
            }, Qt::QueuedConnection);
        };
    };
    hook(client);
    // CallRemote may reconnect in the middle of a request, and this hooks the connection in use
    // after that. Switching off clears it as well, so a later connect does not call into a window
    // that is gone.
    client.OnConnected = On ? std::function<void(THvxObjectsClient&)>(hook) : nullptr;
}

}  // namespace orbenta::MxSensRemote
