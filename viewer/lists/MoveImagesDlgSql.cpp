/*
 * Builds the window and carries a drop on its panel through to the database move. Choosing a
 * clinic fills clinicId_, clinicFilesFolder_ and the patient list; the focused row of that list is
 * the destination, looked up anew at each drop. Drag events of the panel come through eventFilter,
 * which decodes the data and calls DropImage or DropRecording, and both go through ConfirmedTarget
 * before anything is moved. An image move is then logged and reported through OnImageMoved. The
 * host sets the callbacks after construction, so each is tested before it is called.
 */
#include "viewer/lists/MoveImagesDlgSql.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/ClinicListViewFrame.h"
#include "viewer/lists/PatientsListViewFrame.h"

namespace orbenta {

namespace {

// Patient id, first name, last name and birth date.
constexpr int32_t kPatientColumns = 270;

}  // namespace

std::string TDraggedImage::DisplayId() const { return VNumber != 0 ? "v" + std::to_string(VNumber) : UnpadIdKey(ImageID); }

// The key names here are the ones Read looks up; one renamed on this side only would make Read
// refuse the drag or lose the field.
void TDraggedImage::Write(QMimeData& Data) const
{
    const QJsonObject object{{"clinic", ClinicID},         {"patient", Q(PatientID)}, {"link", Q(PatientLink)},
                             {"image", Q(ImageID)},        {"number", VNumber},       {"guid", Q(ImageGuid)}};
    Data.setData(MimeType, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The early checks return before Image is touched, but the last one runs after all its fields are
// set, so Image has no meaning when the result is false.
bool TDraggedImage::Read(const QMimeData& Data, TDraggedImage& Image)
{
    if (!Data.hasFormat(MimeType)) return false;
    const QJsonDocument document = QJsonDocument::fromJson(Data.data(MimeType));
    if (!document.isObject()) return false;
    const QJsonObject object = document.object();
    // Clinic, patient and image are required with the right type. A missing link, number or guid
    // does not refuse the drag; it reads as empty or 0.
    if (!object.value("clinic").isDouble() || !object.value("patient").isString() || !object.value("image").isString())
        return false;
    Image.ClinicID = object.value("clinic").toInt();
    Image.PatientID = S(object.value("patient").toString());
    Image.PatientLink = S(object.value("link").toString());
    Image.ImageID = S(object.value("image").toString());
    Image.VNumber = object.value("number").toInt();
    Image.ImageGuid = S(object.value("guid").toString());
    // toInt gives 0 for a number that is not whole, so a clinic of 2.5 is refused here just like a
    // clinic of 0. Ids of blanks only are refused too.
    return Image.ClinicID != 0 && !Trim(Image.PatientID).empty() && !Trim(Image.ImageID).empty();
}

void CheckMoveImagesSupported(TDbConnection& Database)
{
    if (!Database.GetInterface<IO3DbMoveImageConnection>()) throw Exception("Database does not support moving images");
}

TMoveImagesSqlForm::TMoveImagesSqlForm(QWidget* Parent, TDbConnection& Database, int32_t ClinicID)
    : QWidget(Parent, Qt::Tool), database_(Database)
{
    // Throwing here leaves before any child widget exists. Past this line the database has offered
    // the move interface, which is why DropImage uses move_ without a test; readAdvanced_ has no
    // such check and is tested where it is used.
    CheckMoveImagesSupported(Database);
    setObjectName("MoveImagesSqlForm");
    // Closing deletes the window, so a pointer held by the host dangles afterwards; OnDestroyed is
    // the place to drop it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(GetLangStr(625)));
    read_ = Database.GetInterface<IO3DbReadConnection>();
    readAdvanced_ = Database.GetInterface<IO3DbReadAdvancedConnection>();
    move_ = Database.GetInterface<IO3DbMoveImageConnection>();

    ClinicList = new TClinicListView(this);
    PatientList = new TPatientsListViewFrame(this);
    PatientList->setObjectName("PatientList");
    auto* lists = new QHBoxLayout;
    lists->addWidget(ClinicList, 1);
    lists->addWidget(PatientList, 2);

    auto makeField = [this](const char* Name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(Name);
        field->setReadOnly(true);
        return field;
    };
    ClinicEdit = makeField("ClinicEdit");
    DatabaseEdit = makeField("DatabaseEdit");
    PatientEdit = makeField("PatientEdit");
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(Q(GetLangStr(806)), this), 0, 0);
    fields->addWidget(ClinicEdit, 0, 1);
    fields->addWidget(new QLabel(Q(GetLangStrColon(144)), this), 1, 0);
    fields->addWidget(DatabaseEdit, 1, 1);
    fields->addWidget(new QLabel(Q(GetLangStr(807)), this), 2, 0);
    fields->addWidget(PatientEdit, 2, 1);

    DropPanel = new QLabel(Q(GetLangStr(626)), this);
    DropPanel->setObjectName("DropPanel");
    DropPanel->setAlignment(Qt::AlignCenter);
    DropPanel->setFrameShape(QFrame::StyledPanel);
    DropPanel->setMinimumHeight(60);
    // A plain label does nothing with drops. Accepting them makes Qt deliver the drag events to
    // the panel, and the filter installed next handles them in this class.
    DropPanel->setAcceptDrops(true);
    DropPanel->installEventFilter(this);

    // In a button's text "&" turns the next letter into a shortcut, so it is taken out of the
    // caption.
    CloseBtn = new QPushButton(Q(StringReplace(GetLangStr(371), "&", "", rfReplaceAll)), this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));
    HelpBtn = new QPushButton(Q(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(GetLangStr(627)), this));
    layout->addLayout(lists, 1);
    layout->addLayout(fields);
    layout->addWidget(DropPanel);
    layout->addLayout(buttons);

    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });
    PatientList->Connect(Database, kPatientColumns, false);
    PatientList->OnSelectionChange = [this] { PatientSelected(); };
    PatientList->OnOpenPatient = [this](int32_t, int) { PatientDblClick(); };
    ClinicList->Connect(Database);
    ClinicList->Load(ClinicID);
    // Assigned after Load, so a selection made while loading cannot run ClinicSelected inside the
    // constructor; the queued call below does the first fill from the event loop instead.
    ClinicList->OnClinicSelected = [this] { RunStep([this] { ClinicSelected(); }); };
    // The patients follow once the window is up.
    QMetaObject::invokeMethod(this, [this] { RunStep([this] { ClinicSelected(); }); }, Qt::QueuedConnection);
    RestoreFormPlacement(this);
}

// Runs while the child widgets still exist, as Qt deletes them only in the base destructor.
// OnDestroyed comes last, so the host must not call back into the window from it.
TMoveImagesSqlForm::~TMoveImagesSqlForm()
{
    StoreFormPlacement(this);
    if (OnDestroyed) OnDestroyed();
}

void TMoveImagesSqlForm::ClinicSelected()
{
    const std::optional<TClinicListView::TClinicRow> row = ClinicList->GetSelectedClinic();
    // With clinicId_ at 0 ConfirmedTarget refuses every drop, so nothing can be moved while no
    // clinic is selected.
    if (!row) {
        clinicId_ = 0;
        clinicFilesFolder_.clear();
        ClinicEdit->clear();
        DatabaseEdit->clear();
        PatientList->Clear();
        return;
    }
    auto cursor = AutoHourGlass();
    TDbClinic clinic;
    read_->ClinicLoad(row->ID, clinic);
    // Set only once ClinicLoad has returned: if that throws, the fields still describe the former
    // clinic.
    clinicId_ = row->ID;
    clinicFilesFolder_ = Trim(clinic.Data()->LocalFDbPath);
    const std::string local = clinic.Data()->LocalDbPath;
    // A path of blanks counts as none: "  " shows the database's description instead.
    DatabaseEdit->setText(Q(!Trim(local).empty() ? local : database_.GetDescription()));
    PatientList->LoadPatients(row->ID, "", 0);
    ClinicEdit->setText(Q(Format("%d: %s", row->ID, clinic.Data()->ClinicName)));
    // Called directly so that the patient field matches the new list even if loading it reports no
    // selection change.
    PatientSelected();
}

// Uses the same caption call as ConfirmedTarget, so the field and the question name the patient
// alike.
void TMoveImagesSqlForm::PatientSelected()
{
    const TPatientInfo* patient = PatientList->GetFocusedInfo();
    if (patient == nullptr) {
        PatientEdit->clear();
        return;
    }
    std::string caption;
    FormatPatientCaptionByRights(patient->PatientLink, patient->FirstName, patient->LastName, caption, 0);
    PatientEdit->setText(Q(caption));
}

void TMoveImagesSqlForm::PatientDblClick()
{
    const TPatientInfo* patient = PatientList->GetFocusedInfo();
    if (patient == nullptr || !readAdvanced_ || readAdvanced_->ClinicPatientCount(clinicId_) <= 0) return;
    // OpenPatient runs only after GotoDentist has returned true; after a refused switch the
    // patient id would be looked up in the wrong clinic.
    if (GotoDentist && GotoDentist(clinicId_) && OpenPatient) OpenPatient(clinicId_, patient->PatientID);
}

// Null means that no patient or clinic is chosen, that source and destination are the same, or
// that the user did not confirm; only the same-patient case shows an error. The result is the
// list's focused record, not a copy, so use it before the patient list is loaded again.
const TPatientInfo* TMoveImagesSqlForm::ConfirmedTarget(int32_t ClinicID, const std::string& PatientID,
                                                       const std::string& Name)
{
    const TPatientInfo* target = PatientList->GetFocusedInfo();
    if (target == nullptr || clinicId_ == 0) return nullptr;
    // Both ids are unpadded first, so the same key with different padding still matches. An equal
    // id in another clinic is a different patient and may be a destination.
    if (ClinicID == clinicId_ && UnpadIdKey(PatientID) == UnpadIdKey(target->PatientID)) {
        AppMessageDlg(GetLangStr(639), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return nullptr;
    }
    std::string caption;
    FormatPatientCaptionByRights(target->PatientLink, target->FirstName, target->LastName, caption, 0);
    if (AppMessageDlg(Format(GetLangStr(630), Name, clinicId_, caption), TMsgDlgType::mtConfirmation, mbOKCancel, 0) !=
        mrOk)
        return nullptr;
    return target;
}

bool TMoveImagesSqlForm::DropImage(const TDraggedImage& Image)
{
    const TPatientInfo* target = ConfirmedTarget(Image.ClinicID, Image.PatientID, Image.DisplayId());
    if (target == nullptr) return false;
    std::string newImageID;
    int32_t newVNumber = 0;
    // The move fills in the image's new id and number, which the log entry and OnImageMoved need.
    // If it throws, neither of them is reached, so a failed move is not logged as done.
    move_->MoveImageToPatient(Image.ClinicID, Image.PatientID, Image.ImageID, Image.VNumber, clinicId_,
                              target->PatientID, true, true, newImageID, newVNumber);
    LogMoveImage(Image.ClinicID, {Image.PatientID, Image.PatientLink}, {Image.ImageID, Image.VNumber}, clinicId_,
                 {target->PatientID, target->PatientLink}, {newImageID, newVNumber});
    if (OnImageMoved) OnImageMoved(Image, newImageID, newVNumber);
    return true;
}

bool TMoveImagesSqlForm::DropRecording(const QByteArray& Data)
{
    // Calling an empty std::function throws, so both callbacks must be set before either is used.
    if (!RecordingDrops.Describe || !RecordingDrops.Move) return false;
    const std::optional<TDroppedRecording> recording = RecordingDrops.Describe(Data);
    if (!recording) return false;
    const TPatientInfo* target = ConfirmedTarget(recording->ClinicID, recording->PatientID, recording->Name);
    // Data is passed on unread, in the form Describe has just accepted. Neither LogMoveImage nor
    // OnImageMoved is called on this path.
    return target != nullptr && RecordingDrops.Move(Data, clinicId_, clinicFilesFolder_, *target);
}

bool TMoveImagesSqlForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == DropPanel) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            if (drag->mimeData()->hasFormat(TDraggedImage::MimeType) ||
                (!RecordingDrops.MimeType.empty() && drag->mimeData()->hasFormat(Q(RecordingDrops.MimeType))))
                drag->acceptProposedAction();
            // The label never sees the panel's drag events, whether or not the data was accepted.
            return true;
        }
        if (Event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(Event);
            TDraggedImage image;
            if (TDraggedImage::Read(*drop->mimeData(), image)) {
                // Accepted before the user is asked, so an accepted drop does not tell the drag
                // source that the image was moved; OnImageMoved does.
                drop->acceptProposedAction();
                RunStep([&] { DropImage(image); });
            } else if (!RecordingDrops.MimeType.empty() && drop->mimeData()->hasFormat(Q(RecordingDrops.MimeType))) {
                drop->acceptProposedAction();
                // Fetched before the step starts, so DropRecording works on its own byte array and
                // not on the event's data.
                const QByteArray data = drop->mimeData()->data(Q(RecordingDrops.MimeType));
                RunStep([&] { DropRecording(data); });
            }
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
