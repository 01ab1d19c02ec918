/*
 * Walks the user through taking one received photo package into the archive: look at the photos,
 * choose how the patient is found, perhaps pick one, read the result. The wizard keeps the page
 * number and the two counters. NextBtnClick does the work of the current page and moves on only
 * when that succeeded, then ShowPage fills whichever page is current. Clinic and patient are
 * settled through the host before the images go in, since both lookups and inserts work on what
 * the host has open. The first page must run before an import, because it builds the thumbnails
 * without which a photo is not stored.
 */
#include "exchange/import/ImportObdWizardForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "exchange/import/ImportObdHost.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/DibCompression.h"
#include "model/fields/FieldStream.h"
#include "model/ui/DialogSupport.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
QString LangLabel(int32_t Id) { return LangText(Id) + ":"; }
QString Plain(const std::string& Text) { return QString::fromStdString(Text); }

// Date 0 stands for no date and gives an empty text, so that no day is shown for it. "ddddd" is
// the short date format of the system settings, and the patient filter compares with exactly this
// text.
std::string ShortDateText(TDateTime Date) { return Date == 0 ? std::string() : FormatDateTime("ddddd", Date); }

std::string CaptionOf(const std::string& Id, const std::string& First, const std::string& Last)
{
    std::string caption;
    FormatPatientCaptionByRights(Id, First, Last, caption, 0);
    return caption;
}

// The bytes of a photo's data that its block really holds: the stated size, never beyond the block
// (the size field of a package is not checked against the data field when read).
size_t PhotoDataBytes(const TPhoto& Photo)
{
    // With a block of 4096 bytes, a stated size of 3000 gives 3000, a stated 10000 gives 4096, and
    // a stated 0 or less gives the whole block.
    if (Photo.ImageData() == nullptr) return 0;
    const size_t block = GlobalSize(Photo.ImageData());
    if (Photo.ImageDataSize() <= 0) return block;
    return std::min(block, size_t(Photo.ImageDataSize()));
}

// The photo's data as a bitmap (a new block of the caller's, or none).
HGLOBAL ExpandPhoto(const TPhoto& Photo)
{
    HGLOBAL dib = nullptr;
    size_t dibSize = 0;
    if (Photo.ImageData() == nullptr) return nullptr;
    // A failed expansion counts the same as missing data: the callers get none and leave out the
    // thumbnail or close the preview.
    if (!GetExpandedDib(Photo.PhotoData().Flags, Photo.ImageData(), PhotoDataBytes(Photo), dibSize,
                        Photo.ImageDataKind(), dib, true, 1))
        return nullptr;
    return dib;
}

// A search text that reads as a date: the stored form, or day, month and four-digit year separated
// by ".", "/" or "-" (as "1.2.1980").
bool ReadSearchDate(const std::string& Text, TDateTime& Date)
{
    // The stored form is tried first; only a text it refuses is taken apart by hand below.
    if (TryStrToDateTime(Text, Date)) return true;
    int numbers[3] = {};
    int count = 0;
    char separator = 0;
    size_t i = 0;
    // Each pass reads one number of at most four digits and then one separator. "1.2.1980" fills
    // numbers with 1, 2 and 1980 and leaves the loop at the end of the text.
    while (i < Text.size() && count < 3) {
        const size_t start = i;
        while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) && i - start < 4) ++i;
        // No digit where a number must start, as in ".2.1980" or "1..1980", means the text is no
        // date and is searched as it was typed.
        if (i == start) return false;
        numbers[count++] = std::stoi(Text.substr(start, i - start));
        if (i == Text.size()) break;
        // Text left after the third number is refused, so "1.2.19800" fails on its last digit. The
        // first separator binds the second one: "1.2/1980" is no date.
        if (count == 3 || (separator != 0 && Text[i] != separator) || std::strchr("./-", Text[i]) == nullptr)
            return false;
        separator = Text[i++];
    }
    // Two numbers alone, or a year below 1000 as in "1.2.80", are not taken for a date; the
    // century is not guessed.
    if (count != 3 || i != Text.size() || numbers[2] < 1000) return false;
    // The order is day, month, year, so the array is handed over backwards. A day that does not
    // exist, such as 31.2.1980, is refused here.
    return TryEncodeDate(uint16_t(numbers[2]), uint16_t(numbers[1]), uint16_t(numbers[0]), Date);
}

// A box naming what would be created; true when the user agrees.
// A name as people compare it: case and accents do not count ("Müller" is "MULLER").
QString FoldedName(const std::string& Name)
{
    // The KD form splits an accented letter into its base letter and a combining mark, which the
    // loop then drops: "ü" becomes "u". A spelling with "ue" stays different, so "Mueller" does
    // not equal "Müller".
    const QString decomposed = QString::fromStdString(Trim(Name)).normalized(QString::NormalizationForm_KD);
    QString folded;
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) folded += c;
    return folded.toCaseFolded();
}

// Whether the stored patient the package's number found is the package's person: two practices
// number their patients independently, so the number alone names nobody.
bool IsSamePerson(const TPatientData& Stored, const TPatientData& Sent)
{
    // All three must agree. The casts cut off the time of day, so 29221.0 and 29221.5 are the same
    // birthday, and two records without a birth date (0) agree on it.
    return FoldedName(Stored.LastName) == FoldedName(Sent.LastName) &&
           FoldedName(Stored.FirstName) == FoldedName(Sent.FirstName) &&
           static_cast<int64_t>(Stored.BirthDate) == static_cast<int64_t>(Sent.BirthDate);
}

// Only an explicit Yes creates something; No and a closed box both count as a refusal.
bool ConfirmCreation(const std::string& Text)
{
    return AppMessageDlg(Text, TMsgDlgType::mtConfirmation, mbYesNo, 0) == mrYes;
}

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// ---- page 0 ----

TObdViewImagesFrame::TObdViewImagesFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("ObdViewImagesFrame");
    FromEdit = ReadOnlyEdit(this, "FromEdit");
    PatientEdit = ReadOnlyEdit(this, "PatientEdit");
    BirthDateEdit = ReadOnlyEdit(this, "BirthDateEdit");
    ZipEdit = ReadOnlyEdit(this, "ZipEdit");
    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setObjectName("NotesMemo");
    NotesMemo->setReadOnly(true);
    PhotoListBox = new TO3PhotoListBox(this);
    PhotoListBox->setObjectName("PhotoListBox");
    // Sorting is off so that the photos stay in the order in which the package holds them.
    PhotoListBox->SetSorted(false);
    ImageWindow = new TO3BitmapWindow(this);
    ImageWindow->setObjectName("ImageWindow");

    auto* fields = new QFormLayout;
    fields->addRow(LangLabel(330), FromEdit);
    fields->addRow(LangLabel(10), PatientEdit);
    fields->addRow(LangLabel(250), BirthDateEdit);
    fields->addRow(LangLabel(264), ZipEdit);
    fields->addRow(LangLabel(143), NotesMemo);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(new QLabel(LangText(226), this));
    left->addWidget(PhotoListBox, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(ImageWindow, 2);
    PhotoListBox->OnSelectionChange = [this] { PhotoListBoxClick(); };
}

// The body runs while the list box still exists; Qt deletes child widgets later, in the base class
// destructor. Emptying the box here keeps it from holding on to records that are not its own.
TObdViewImagesFrame::~TObdViewImagesFrame()
{
    // The records belong to the package.
    while (PhotoListBox->Count() > 0) PhotoListBox->RemoveItem(0);
}

// Keeps a pointer to the package for later clicks, so the package must outlive the use of this
// page. It also leaves thumbnails behind in the package's records, and InsertImages depends on
// them. It runs again whenever the user comes back to the page, hence the emptying of the list
// first.
void TObdViewImagesFrame::ShowPackage(const TPhotoTransport& Transport, TPatientPkg& Package)
{
    package_ = &Package;
    const TPatientData& patient = Package.PatientData();
    FromEdit->setText(Plain(Transport.SenderClinic().ClinicName));
    PatientEdit->setText(Plain(CaptionOf(patient.PatientSrcID, patient.FirstName, patient.LastName)));
    BirthDateEdit->setText(Plain(ShortDateText(patient.BirthDate)));
    ZipEdit->setText(Plain(patient.Zip));
    NotesMemo->setPlainText(Plain(Transport.SenderClinic().TransportLog));

    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    PhotoListBox->setUpdatesEnabled(false);
    while (PhotoListBox->Count() > 0) PhotoListBox->RemoveItem(0);
    // An exception ends the filling at that photo and is shown; the photos listed before it stay,
    // and painting is switched on again below.
    try {
        for (const auto& photo : Package.Photos()) {
            TPhotoData& record = photo->PhotoData();
            // A thumbnail that came with the package is used as it is. Only a missing one costs
            // the expansion of the whole image, whose bitmap is freed as soon as the thumbnail is
            // made.
            if (record.Thumbnail == nullptr) {
                if (HGLOBAL dib = ExpandPhoto(*photo)) {
                    TPhotoData::BuildThumbnails(record, dib);
                    GlobalFree(dib);
                }
            }
            // A photo that could not be expanded has no thumbnail and is not listed; InsertImages
            // leaves it out as well.
            if (record.Thumbnail != nullptr) PhotoListBox->AddItem(&record);
        }
    } catch (const std::exception& error) {
        ShowErrorMsg(std::string("Exception displaying thumbnails:") + "\r\n\r\n" + error.what());
    }
    PhotoListBox->setUpdatesEnabled(true);
}

// The list knows only the photo's record, while the image data hangs on the package's photo. The
// photo is therefore found by the address of its record, not by comparing contents.
void TObdViewImagesFrame::PhotoListBoxClick()
{
    TPhotoData* record = PhotoListBox->CurrentPhoto();
    if (record == nullptr || package_ == nullptr) return;
    for (const auto& photo : package_->Photos()) {
        if (&photo->PhotoData() != record) continue;
        HGLOBAL dib = ExpandPhoto(*photo);
        if (dib != nullptr) {
            ImageWindow->SetDibHandle(dib, record, false, true);
        } else {
            // Closing the window keeps the previous picture from standing beside the newly
            // selected entry.
            ImageWindow->CloseDib();
        }
        return;
    }
}

// ---- page 1 ----

TInsertOptionsFrame::TInsertOptionsFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("InsertOptionsFrame");
    AutoCreatePatBtn = new QRadioButton(LangText(1769), this);
    AutoCreatePatBtn->setObjectName("AutoCreatePatBtn");
    AutoCreatePatBtn->setChecked(true);
    SelectExistingPatBtn = new QRadioButton(LangText(1768), this);
    SelectExistingPatBtn->setObjectName("SelectExistingPatBtn");
    CurrentPatientPatBtn = new QRadioButton(LangText(1615), this);
    CurrentPatientPatBtn->setObjectName("CurrentPatientPatBtn");
    // Stays disabled until ShowPage finds a patient open in the main window. Radio buttons of one
    // parent exclude each other, so checking one unchecks the others.
    CurrentPatientPatBtn->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LangText(1767), this));
    layout->addWidget(AutoCreatePatBtn);
    layout->addWidget(SelectExistingPatBtn);
    layout->addWidget(CurrentPatientPatBtn);
    layout->addStretch(1);
}

// ---- page 2 ----

TSelectPatientFrame::TSelectPatientFrame(QWidget* Parent, IImportObdHost& Host)
    : TSelectPatientFrame(Parent, [&Host] { return Host.Storage(); })
{
}

// Storage is a function that is asked again before each read, not a connection kept from the
// start, so the frame can be built before the database is open. The other constructor captures the
// host by reference, so the host must outlive the frame.
TSelectPatientFrame::TSelectPatientFrame(QWidget* Parent, std::function<TDbConnection*()> Storage)
    : QWidget(Parent), storage_(std::move(Storage))
{
    setObjectName("SelectPatientFrame");
    DentistCbo = new QComboBox(this);
    DentistCbo->setObjectName("DentistCbo");
    PatFilterEdit = new QLineEdit(this);
    PatFilterEdit->setObjectName("PatFilterEdit");
    CurPatientEdit = ReadOnlyEdit(this, "CurPatientEdit");
    PatientsGrid = new QTreeWidget(this);
    PatientsGrid->setObjectName("PatientsGrid");
    PatientsGrid->setRootIsDecorated(false);
    PatientsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PatientsGrid->setHeaderLabels({LangText(161), LangText(333), LangText(334), LangText(250)});
    ThumbListBox = new TO3PhotoListBox(this);
    ThumbListBox->setObjectName("ThumbListBox");

    auto* fields = new QFormLayout;
    fields->addRow(LangText(806), DentistCbo);
    fields->addRow(LangLabel(309), PatFilterEdit);
    fields->addRow(LangLabel(1351), CurPatientEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    auto* lists = new QHBoxLayout;
    lists->addWidget(PatientsGrid, 2);
    lists->addWidget(ThumbListBox, 1);
    layout->addLayout(lists, 1);

    connect(DentistCbo, &QComboBox::currentIndexChanged, this, [this] { DentistCboChange(); });
    // textEdited comes only from the user's typing. Start can therefore set the search text
    // without filtering a list that is not loaded yet.
    connect(PatFilterEdit, &QLineEdit::textEdited, this, [this] { PatFilterEditChange(); });
    connect(PatientsGrid, &QTreeWidget::currentItemChanged, this, [this] { PatientsGridChange(); });
}

// thumbnails_ is destroyed right after this body, but the list box only later with the child
// widgets. The box must let go of its entries first, or it would point to freed records for that
// time.
TSelectPatientFrame::~TSelectPatientFrame()
{
    while (ThumbListBox->Count() > 0) ThumbListBox->RemoveItem(0);
}

// Preselects the workstation's configured clinic, or clinic 1 where no setting can be read, and
// searches for the last name of the package's patient.
void TSelectPatientFrame::ShowPackage(const TPatientPkg& Package)
{
    int32_t clinic = 1;
    if (ObSettingsMgr != nullptr) {
        if (auto ini = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER))
            clinic = ini->ReadInteger("Dbase", "DentistID", 1);
    }
    Start(Package.PatientData().LastName, clinic);
}

// Resets the page and returns at once; the lists follow when the event loop runs the timer. Until
// then no clinic and no patient is selected.
void TSelectPatientFrame::Start(const std::string& SearchText, int32_t ClinicId)
{
    PatFilterEdit->setText(Plain(SearchText));
    // Without the blocker, clearing the box would call DentistCboChange in the middle of the
    // reset.
    const QSignalBlocker blocker(DentistCbo);
    DentistCbo->clear();
    clinics_.clear();
    PatientsGrid->clear();
    patients_.clear();
    while (ThumbListBox->Count() > 0) ThumbListBox->RemoveItem(0);
    // The records go only after the list box has dropped its pointers to them, the same order as
    // in PatientsGridChange.
    thumbnails_.clear();
    preselectedClinic_ = ClinicId;
    update();
    // The clinics are read once the page shows, so that it does not wait blank for the database.
    QTimer::singleShot(0, this, [this] { LoadClinics(); });
}

void TSelectPatientFrame::LoadClinics()
{
    TDbConnection* storage = storage_();
    auto read = storage ? storage->GetInterface<IO3DbReadConnection>() : IntfPtr<IO3DbReadConnection>();
    // Without an open storage the page simply stays empty, and Next has nothing to act on.
    if (!read) return;
    try {
        IntfPtr<IObDbDataSet> rows = read->ClinicsLoad();
        while (rows && !rows->Eof()) {
            TDbClinic clinic;
            rows->ReadCurrent(clinic);
            clinics_.push_back({clinic.Data()->ClinicID, clinic.Data()->ClinicName, clinic.Data()->LocalDbPath});
            // Clinics read before an exception remain in clinics_ and are offered below.
            rows->Next();
        }
    } catch (const std::exception& error) {
        ShowErrorMsg(error.what());
    }
    int chosen = -1;
    {
        const QSignalBlocker blocker(DentistCbo);
        DentistCbo->clear();
        for (size_t i = 0; i < clinics_.size(); ++i) {
            // A clinic with number 3 and the name "North" is listed as "3: North", one without a
            // name as "3".
            const TDentInfo& info = clinics_[i];
            DentistCbo->addItem(info.ClinicName.empty() ? QString::number(info.ClinicID)
                                                        : QString("%1: %2").arg(info.ClinicID).arg(Plain(info.ClinicName)),
                                int(i));
            if (info.ClinicID == preselectedClinic_) chosen = int(i);
        }
        // Qt makes the first entry added to an empty box current. Setting -1 undoes that when the
        // preselected clinic is not among those read, so that no other clinic is chosen unnoticed.
        DentistCbo->setCurrentIndex(chosen);
    }
    // Called by hand because the blocker swallowed the box's own signals; the patients are thus
    // read once, for the final choice.
    DentistCboChange();
}

// The pointer leads into clinics_ and holds only until the clinics are cleared or read again. Null
// means that no clinic is chosen.
const TDentInfo* TSelectPatientFrame::SelectedClinic() const
{
    const int index = DentistCbo->currentIndex();
    return index < 0 || size_t(index) >= clinics_.size() ? nullptr : &clinics_[size_t(index)];
}

const TSearchPatient* TSelectPatientFrame::SelectedPatient() const
{
    const QTreeWidgetItem* item = PatientsGrid->currentItem();
    if (item == nullptr) return nullptr;
    // Each row carries its index in patients_, since the filter makes row numbers differ from it:
    // if only patients 1 and 4 match, the second row holds 4.
    const size_t index = item->data(0, Qt::UserRole).toULongLong();
    // While DentistCboChange has emptied patients_ but not yet the grid, rows still carry indexes
    // that no longer exist; the check turns them into no patient.
    return index < patients_.size() ? &patients_[index] : nullptr;
}

void TSelectPatientFrame::DentistCboChange()
{
    patients_.clear();
    PatientsGrid->clear();
    const TDentInfo* clinic = SelectedClinic();
    TDbConnection* storage = storage_();
    auto read = storage ? storage->GetInterface<IO3DbReadConnection>() : IntfPtr<IO3DbReadConnection>();
    if (clinic != nullptr && read) {
        try {
            IntfPtr<IObDbDataSet> rows = read->SelectPatientList(clinic->ClinicID);
            while (rows && !rows->Eof()) {
                TDbPatient patient;
                rows->ReadCurrent(patient);
                const TPatientData& d = patient.Data();
                // LeaveOut is optional: while it is unset every patient is listed, and when set it
                // drops those for which it returns true.
                if (!LeaveOut || !LeaveOut(clinic->ClinicID, d.PatientID))
                    patients_.push_back({d.PatientID, d.PatientSrcID, d.FirstName, d.LastName, d.BirthDate,
                                         ShortDateText(d.BirthDate), d.PhotoDb});
                rows->Next();
            }
        } catch (const std::exception& error) {
            ShowErrorMsg(error.what());
        }
    }
    // No patient is kept selected, because an ID of the former clinic says nothing in the new one.
    ApplyFilter({});
}

void TSelectPatientFrame::PatFilterEditChange()
{
    const TSearchPatient* selected = SelectedPatient();
    // The ID is handed over as a text of its own, because ApplyFilter deletes the grid rows and
    // with them the current selection.
    ApplyFilter(selected ? selected->PatientID : std::string());
}

// Rebuilds the grid from patients_ without asking the database. A patient matches when the text
// occurs anywhere in the number, first name, last name or shown birth date, whatever the case; an
// empty text matches all.
void TSelectPatientFrame::ApplyFilter(const std::string& KeepPatientID)
{
    std::string text = PatFilterEdit->text().toStdString();
    // A date typed in another form matches the birth dates in the short date format.
    TDateTime date = 0;
    // With a short date format of dd.mm.yyyy, "1.2.1980" is turned into "01.02.1980", the very
    // text of the birth date column. Anything that is no date is searched as typed.
    if (!text.empty() && ReadSearchDate(text, date)) text = ShortDateText(date);
    const std::string needle = LowerCase(text);
    const auto matches = [&](const TSearchPatient& p) {
        if (needle.empty()) return true;
        for (const std::string* field : {&p.PatientSrcID, &p.FirstName, &p.LastName, &p.BirthDateText})
            if (LowerCase(*field).find(needle) != std::string::npos) return true;
        return false;
    };
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // Clearing the grid and setting the current row would otherwise signal changes on the way,
    // each reading thumbnails from the database. The single call at the end does it once.
    const QSignalBlocker blocker(PatientsGrid);
    PatientsGrid->clear();
    QTreeWidgetItem* keep = nullptr;
    for (size_t i = 0; i < patients_.size(); ++i) {
        const TSearchPatient& p = patients_[i];
        if (!matches(p)) continue;
        auto* item = new QTreeWidgetItem(PatientsGrid, {Plain(p.PatientSrcID), Plain(p.FirstName), Plain(p.LastName),
                                                        Plain(p.BirthDateText)});
        item->setData(0, Qt::UserRole, qulonglong(i));
        if (!KeepPatientID.empty() && p.PatientID == KeepPatientID) keep = item;
    }
    // When the former patient is gone from the list and exactly one row is left, that one is
    // selected, so a precise search needs no click.
    if (keep == nullptr && PatientsGrid->topLevelItemCount() == 1) keep = PatientsGrid->topLevelItem(0);
    if (keep != nullptr) {
        PatientsGrid->setCurrentItem(keep);
        PatientsGrid->scrollToItem(keep);
    }
    PatientsGridChange();
}

// The list box is emptied before thumbnails_, which owns the records it shows. After that a
// missing patient, clinic or storage, or a failed query, leaves the thumbnails empty.
void TSelectPatientFrame::PatientsGridChange()
{
    while (ThumbListBox->Count() > 0) ThumbListBox->RemoveItem(0);
    thumbnails_.clear();
    const TSearchPatient* patient = SelectedPatient();
    const TDentInfo* clinic = SelectedClinic();
    if (patient == nullptr || clinic == nullptr) {
        CurPatientEdit->clear();
        return;
    }
    CurPatientEdit->setText(Plain(CaptionOf(patient->PatientSrcID, patient->FirstName, patient->LastName)));
    TDbConnection* storage = storage_();
    auto read = storage ? storage->GetInterface<IO3DbReadConnection>() : IntfPtr<IO3DbReadConnection>();
    if (!read) return;
    IntfPtr<IObDbDataSet> rows;
    try {
        rows = read->SelectPatientImages2D(clinic->ClinicID, patient->PatientID, rmSmallThumbnail);
    } catch (const std::exception& error) {
        ShowErrorMsg(GetLangStr(75) + ": " + error.what());
        return;
    }
    while (rows && !rows->Eof()) {
        // The try block covers a single image: one that cannot be read is reported and the others
        // still appear.
        try {
            TDbImage2D image(GlobalLangManager.get());
            rows->ReadCurrent(image);
            // The record now belongs to thumbnails_, and the box gets only its address. That
            // address stays valid when the vector grows, because the vector moves the owning
            // pointers and not the records.
            thumbnails_.push_back(image.DetachPhotoData());
            ThumbListBox->AddItem(thumbnails_.back().get());
        } catch (const std::exception& error) {
            ShowErrorMsg(GetLangStr(75) + ": " + error.what());
        }
        // Stands outside the try block, so that the loop also moves past a row that failed;
        // otherwise it would read the same row forever.
        rows->Next();
    }
}

// ---- page 3 ----

TImagesInsertedFrame::TImagesInsertedFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("ImagesInsertedFrame");
    ImportedLbl = new QLabel(this);
    ImportedLbl->setObjectName("ImportedLbl");
    SkippedLbl = new QLabel(this);
    SkippedLbl->setObjectName("SkippedLbl");
    auto* fields = new QFormLayout;
    fields->addRow(LangLabel(1770), ImportedLbl);
    fields->addRow(LangLabel(1771), SkippedLbl);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LangText(1772), this));
    layout->addLayout(fields);
    layout->addStretch(1);
}

// ---- the wizard ----

TImportObdWizardForm::TImportObdWizardForm(QWidget* Owner, IImportObdHost& Host) : QDialog(Owner), host_(Host)
{
    setObjectName("ImportObdWizardForm");
    setWindowTitle(LangText(1766));
    pages_ = new QStackedWidget(this);
    ViewImagesFrame = new TObdViewImagesFrame(pages_);
    InsertOptionsFrame = new TInsertOptionsFrame(pages_);
    SelectPatientFrame = new TSelectPatientFrame(pages_, Host);
    ImagesInsertedFrame = new TImagesInsertedFrame(pages_);
    // The order added here fixes the page numbers: page_ is used directly as the index, and the
    // cases 0 to 3 in ShowPage and NextBtnClick rely on it.
    for (QWidget* frame : std::initializer_list<QWidget*>{ViewImagesFrame, InsertOptionsFrame, SelectPatientFrame,
                                                          ImagesInsertedFrame})
        pages_->addWidget(frame);

    BackBtn = new QPushButton(LangText(1089), this);
    BackBtn->setObjectName("BackBtn");
    NextBtn = new QPushButton(LangText(1088), this);
    NextBtn->setObjectName("NextBtn");
    NextBtn->setDefault(true);
    CancelBtn = new QPushButton(LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BackBtn);
    buttons->addWidget(NextBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(720, 520);
    RestoreFormPlacement(this);

    connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(BackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The choice decides whether Next already imports or only leads to the patient page, so its
    // caption follows each toggle.
    for (QRadioButton* option : {InsertOptionsFrame->AutoCreatePatBtn, InsertOptionsFrame->SelectExistingPatBtn,
                                 InsertOptionsFrame->CurrentPatientPatBtn})
        connect(option, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
}

TImportObdWizardForm::~TImportObdWizardForm() { StoreFormPlacement(this); }

// Runs the dialog modally. Only the addresses are kept, so both objects must live until it
// returns. True requires that the last page was reached and confirmed with Next; cancelling gives
// false on any page.
bool TImportObdWizardForm::SetTransport(TPhotoTransport& Transport, TPatientPkg& Package)
{
    transport_ = &Transport;
    package_ = &Package;
    page_ = 0;
    inserted_ = 0;
    skipped_ = 0;
    return exec() == QDialog::Accepted && page_ == 3;
}

void TImportObdWizardForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    ShowPage();
}

// Fills the page anew each time it is shown, also after a step that failed, so the patient page
// starts over with its search text and clinic.
void TImportObdWizardForm::ShowPage()
{
    pages_->setCurrentIndex(page_);
    UpdateButtons();
    switch (page_) {
    case 0: ViewImagesFrame->ShowPackage(*transport_, *package_); break;
    case 1: InsertOptionsFrame->CurrentPatientPatBtn->setEnabled(host_.IsPatientOpen()); break;
    case 2: SelectPatientFrame->ShowPackage(*package_); break;
    default:
        // Photos without a thumbnail or without data are in neither number, so the two may add up
        // to less than the package holds.
        ImagesInsertedFrame->ImportedLbl->setText(QString::number(inserted_));
        ImagesInsertedFrame->SkippedLbl->setText(QString::number(skipped_));
        break;
    }
}

void TImportObdWizardForm::UpdateButtons()
{
    BackBtn->setVisible(page_ >= 1);
    const TInsertOptionsFrame& options = *InsertOptionsFrame;
    if (page_ == 3) {
        NextBtn->setText(LangText(1773));
    } else if (page_ == 1 && (options.AutoCreatePatBtn->isChecked() || options.CurrentPatientPatBtn->isChecked())) {
        NextBtn->setText(LangText(433));
    } else {
        NextBtn->setText(LangText(1088));
    }
}

// page_ changes only after the step has succeeded. A refusal, a failure or an exception leaves it
// as it was, and the same page is shown again for another try.
void TImportObdWizardForm::NextBtnClick()
{
    if (transport_ == nullptr) return;
    try {
        switch (page_) {
        case 0: page_ = 1; break;
        case 1:
            if (InsertOptionsFrame->SelectExistingPatBtn->isChecked()) {
                page_ = 2;
            } else if (InsertOptionsFrame->CurrentPatientPatBtn->isChecked()) {
                if (ImportIntoCurrentPatient()) page_ = 3;
            } else if (FindOrCreateClinic()) {
                // Comes after the clinic step, because the patient is looked up and created in the
                // host's current clinic.
                const TFoundPatient found = FindOrCreatePatient(package_->PatientData());
                if (found == TFoundPatient::Opened && ImportIntoCurrentPatient()) {
                    page_ = 3;
                } else if (found == TFoundPatient::Choose) {
                    // Checking the option makes the state match the page: Back from the result
                    // then returns to the patient page.
                    InsertOptionsFrame->SelectExistingPatBtn->setChecked(true);
                    page_ = 2;
                }
            }
            break;
        case 2: {
            const TDentInfo* clinic = SelectPatientFrame->SelectedClinic();
            const TSearchPatient* patient = SelectPatientFrame->SelectedPatient();
            // The number must be above 0 because the host takes 0 for the workstation's own
            // clinic, which would send the images elsewhere than chosen.
            if (clinic != nullptr && clinic->ClinicID > 0 && patient != nullptr && !patient->PatientID.empty()) {
                // A copy, so that the ID does not depend on patients_, into which the pointer
                // leads, while the host switches clinic and patient.
                const std::string patientId = patient->PatientID;
                if (host_.GotoDentist(clinic->ClinicID, false) && host_.OpenPatient(patientId) &&
                    ImportIntoCurrentPatient())
                    page_ = 3;
            }
            break;
        }
        default: accept(); return;
        }
    } catch (const std::exception& error) {
        ShowErrorMsg(error.what());
    }
    ShowPage();
}

void TImportObdWizardForm::BackBtnClick()
{
    if (page_ == 3) {
        // Page 2 was passed only when an existing patient was to be picked; otherwise the import
        // started from page 1 and Back returns there.
        page_ = InsertOptionsFrame->SelectExistingPatBtn->isChecked() ? 2 : 1;
    } else if (page_ > 0) {
        --page_;
    }
    ShowPage();
}

void TImportObdWizardForm::CancelBtnClick() { reject(); }

// Makes the sender's clinic current, creating it if the user agrees. False when the storage cannot
// insert, the user declines or the host cannot switch; the wizard then stays on its page.
bool TImportObdWizardForm::FindOrCreateClinic()
{
    TDbConnection* storage = host_.Storage();
    auto insert = storage ? storage->GetInterface<IO3DbInsertConnection>() : IntfPtr<IO3DbInsertConnection>();
    if (!insert) return false;
    const TDentistData& sender = transport_->SenderClinic();
    TDbClinic found;
    bool located = false;
    if (auto advanced = storage->GetInterface<IO3DbReadAdvancedConnection>()) {
        // The location number is tried first, with 0 meaning that the sender has none; name and
        // description decide only when it finds nothing.
        if (sender.ClinicLocID != 0) located = advanced->LocateClinicByLocID(sender.ClinicLocID, found);
        if (!located) located = advanced->LocateClinic(sender.ClinicName, sender.Description, found);
    }
    // Meaningful only when a clinic was located; otherwise InsertClinic replaces it with the
    // number of the new clinic before it is used.
    int32_t clinicId = found.Data()->ClinicID;
    if (!located) {
        if (!ConfirmCreation(Format("The clinic \"%s\" that sent the package is not in this archive.\r\n\r\n"
                                    "Create it?",
                                    sender.ClinicName)))
            return false;
        TDbClinic created;
        TDentistData& data = *created.Data();
        data.ClinicName = sender.ClinicName;
        data.Description = sender.Description;
        data.Street = sender.Street;
        data.Zip = sender.Zip;
        data.City = sender.City;
        data.Country = sender.Country;
        data.Telephone = sender.Telephone;
        data.Fax = sender.Fax;
        data.Email = sender.Email;
        data.ClinicLocID = sender.ClinicLocID;
        data.ClinicLocList = sender.ClinicLocList;
        insert->InsertClinic(created, true, clinicId);
    }
    return host_.GotoDentist(clinicId, false);
}

// Opened means the patient is open in the host, Choose that the user wants to pick one on the next
// page, None that nothing is to be imported. A failed insert or an unsupported database arrives as
// an exception, which NextBtnClick shows.
TImportObdWizardForm::TFoundPatient TImportObdWizardForm::FindOrCreatePatient(const TPatientData& Patient)
{
    TDbConnection* storage = host_.Storage();
    if (storage == nullptr) return TFoundPatient::None;
    const int32_t clinicId = host_.CurrentClinic().ClinicID;
    std::string patientId;
    auto properties = storage->GetInterface<IObDbProperties>();
    auto read = storage->GetInterface<IO3DbReadConnection>();
    // With external numbers the package's PatientSrcID is looked up as a link to a patient;
    // without them SrcPatientID is itself tried as the stored ID. Either way patientId stays empty
    // when nobody is found.
    if (properties && properties->HasExtPatID()) {
        auto links = storage->GetInterface<IO3DbPatientLinkConnection>();
        if (!links) throw Exception("Database does not support loading patient by link ID");
        if (Patient.PatientSrcID.empty() || !links->GetPatientIDByLink(clinicId, Patient.PatientSrcID, patientId))
            patientId.clear();
    } else if (read && !Patient.SrcPatientID.empty() && read->PatientExists(clinicId, Patient.SrcPatientID)) {
        patientId = Patient.SrcPatientID;
    }
    bool sameNumberOtherPerson = false;
    if (!patientId.empty()) {
        TDbPatient stored;
        // A number that is found is not enough: the patient is opened without a question only if
        // names and birth date agree too.
        if (read && read->SelectPatient(clinicId, patientId, stored, false) && IsSamePerson(stored.Data(), Patient)) {
            if (!properties || !properties->HasExtPatID()) package_->PatientData().PatientID = patientId;
            return host_.OpenPatient(patientId) ? TFoundPatient::Opened : TFoundPatient::None;
        }
        // Remembered for two later steps: the question whether to create is not asked a second
        // time, and the new record does not take over the number.
        sameNumberOtherPerson = true;
        const std::string question =
            Format("The patient \"%s\" of the package is not the patient \"%s\" stored under the same number.\r\n\r\n"
                   "Yes: store the images under a new patient.\r\nNo: choose the patient.\r\nCancel: import nothing.",
                   CaptionOf(Patient.PatientSrcID, Patient.FirstName, Patient.LastName),
                   CaptionOf(stored.Data().PatientSrcID, stored.Data().FirstName, stored.Data().LastName));
        switch (AppMessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNoCancel, 0)) {
        case mrYes: break;
        case mrNo: return TFoundPatient::Choose;
        // Cancel and closing the box end here, before anything is stored.
        default: return TFoundPatient::None;
        }
    }
    auto insert = storage->GetInterface<IO3DbInsertConnection>();
    if (!insert) return TFoundPatient::None;
    if (!sameNumberOtherPerson &&
        !ConfirmCreation(Format("The patient \"%s\" of the package is not in this clinic.\r\n\r\nCreate it?",
                                CaptionOf(Patient.PatientSrcID, Patient.FirstName, Patient.LastName))))
        return TFoundPatient::None;
    TDbPatient created;
    // Everything is copied from the package first; the clinic and the numbers that hold only at
    // the sender's are replaced afterwards, so this order matters.
    created.Data().Assign(Patient);
    created.Data().DentistID = clinicId;
    // The sender's number means nothing here: the database gives the patient its own.
    created.Data().PatientID.clear();
    // The number is another patient's here: the new one gets a number of its own.
    if (sameNumberOtherPerson) created.Data().PatientSrcID.clear();
    std::string createdId;
    int32_t photoDb = 0;
    // createdId receives the ID given by the database, the only one by which the new patient can
    // be opened.
    insert->InsertPatient(created, ipoBackendSuppliesID, createdId, photoDb);
    return host_.OpenPatient(createdId) ? TFoundPatient::Opened : TFoundPatient::None;
}

// The note is written only after InsertImages reports success; a run that broke off leaves the
// clinic's log as it was.
bool TImportObdWizardForm::ImportIntoCurrentPatient()
{
    const bool inserted = InsertImages();
    if (inserted) AddTransportNote();
    return inserted;
}

// Stores the photos one by one, with no rollback: if one is refused, the earlier ones stay stored
// and the result is false. Afterwards the patient is saved and, depending on a setting, opened
// again or left for the workstation's clinic.
bool TImportObdWizardForm::InsertImages()
{
    package_->PatientData().DentistID = host_.CurrentClinic().ClinicID;
    inserted_ = 0;
    skipped_ = 0;
    repaint();
    TPatientData& open = host_.CurrentPatient();
    bool stored = true;
    for (const auto& photo : package_->Photos()) {
        QCoreApplication::processEvents();
        const std::string& guid = photo->PhotoData().ImageGuid;
        // An image is known by its GUID, compared without regard to case. A photo with an empty
        // GUID skips the search and is never counted as already there.
        bool have = false;
        for (int32_t i = 0; !guid.empty() && i < open.Photos.Count() && !have; ++i)
            have = SameText(open.Photos.GetPhotoData(i)->ImageGuid, guid);
        if (have) {
            ++skipped_;
            continue;
        }
        // Without a thumbnail its data could not be shown, so it is not stored either.
        if (photo->PhotoData().Thumbnail == nullptr || photo->ImageData() == nullptr) continue;
        // The store takes over the record it is given, so it gets a clone; the package keeps its
        // own, to which the list on the first page still points.
        std::unique_ptr<TPhotoData> record = TPhotoData::Clone(photo->PhotoData(), true);
        record->PatientId = open.PatientID;
        HGLOBAL data = photo->ImageData();
        // On refusal the clone is freed here with its pointer, and the data block still belongs to
        // the package.
        if (!host_.InsertTransportedPhoto(record, data, PhotoDataBytes(*photo), photo->ImageDataKind())) {
            stored = false;
            break;
        }
        // The block is the store's from now on; the package gives up its claim, so that it is not
        // freed twice.
        photo->TakeImageData();
        ++inserted_;
        repaint();
    }
    if (!stored) return false;
    // With no patient open any more there is no record to save; the host goes back to the
    // workstation's clinic (0).
    if (!host_.IsPatientOpen()) return host_.GotoDentist(0, true);
    open.ShowChildStatus = package_->PatientData().ShowChildStatus;
    host_.SavePatientRecord();
    // Opening the patient again is the default; only a stored setting can switch it off.
    bool reopen = true;
    if (ObSettingsMgr != nullptr) {
        if (auto ini = ObSettingsMgr->OpenDbIni("obd", GROUP_OBINI_DEFCOMPUTER))
            reopen = ini->ReadBool("Options", "OpenTransportedPatient", true);
    }
    if (!reopen) return host_.GotoDentist(0, true);
    // Copied because open refers to the host's own record, which changes when the host closes the
    // patient, and the ID is needed after that.
    const std::string patientId = open.PatientID;
    return host_.GotoDentist(host_.CurrentClinic().ClinicID, false) && host_.OpenPatient(patientId);
}

// Puts the newest entry on top: a heading with date and time, the sender's log line by line, then
// the log the clinic had before.
void TImportObdWizardForm::AddTransportNote()
{
    TDentistData& clinic = host_.CurrentClinic();
    std::string notes = "---- " + GetLangStr(331) + " " + FormatDateTime("c", Now()) + " ----\r\n";
    const TStringList lines = TextToLines(transport_->SenderClinic().TransportLog);
    // Rebuilding the text line by line gives each line the same ending, whichever the sender used.
    for (int i = 0; i < lines.Count(); ++i) notes += lines[i] + "\r\n";
    notes += clinic.TransportLog;
    clinic.TransportLog = notes;
    TDbConnection* storage = host_.Storage();
    auto update = storage ? storage->GetInterface<IO3DbUpdateConnection>() : IntfPtr<IO3DbUpdateConnection>();
    // Without an update interface the note stays in the host's clinic record in memory and is not
    // written to the database.
    if (!update) return;
    TDbClinic record;
    // The host's clinic data is only lent to the record for the update; DetachData takes it back
    // before the record is destroyed.
    record.SetData(&clinic, false);
    update->UpdateClinic(record);
    record.DetachData();
}

}  // namespace orbenta
