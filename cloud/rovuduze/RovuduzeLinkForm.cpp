/*
 * Shows a patient's data, an image and the risk questions, then sends them for analysis and brings
 * back the result. Showing the form queues the loading of texts and picture, and the link button
 * does nothing until both are there. A click writes the picture to a temporary file, starts the
 * analysis, runs the waiting form and then the result form, and stores the result through the host
 * when the analysis is done. Everything runs in the form's own thread, so slow steps are covered
 * by a loading panel and an hourglass.
 */
#include "cloud/rovuduze/RovuduzeLinkForm.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <cstring>
#include <filesystem>
#include <optional>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/RovuduzeFormTexts.h"
#include "cloud/rovuduze/RovuduzeLinkHost.h"
#include "cloud/rovuduze/RovuduzeLinkQuestionFrame.h"
#include "cloud/rovuduze/RovuduzeResultForm.h"
#include "cloud/rovuduze/RovuduzeResultTexts.h"
#include "cloud/rovuduze/RovuduzeWaitForResultForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLangIntf.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/TextUtils.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

namespace {

constexpr int FormWidth = 520;
constexpr int LabelLeft = 8;
constexpr int ValueLeft = 170;
constexpr int RowHeight = 20;
constexpr int Gap = 5;
// Below the questions: the image panel and, under it, the link button's margin.
constexpr int ImageAreaHeight = 220;
constexpr int ButtonMargin = 40;
constexpr int32_t IdTextId = 283;

// The hourglass while slow work blocks the form.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set here needs exactly one restore; that
    // is why the class cannot be copied.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Deletes the file when the scope ends, whatever happened.
class TFileRemover {
public:
    explicit TFileRemover(std::string FileName) : fileName_(std::move(FileName)) {}
    ~TFileRemover()
    {
        // The error code keeps the destructor from throwing, also while another exception is on
        // its way. A file that is already gone is no error.
        std::error_code ignored;
        if (!fileName_.empty()) std::filesystem::remove(fileName_, ignored);
    }
    // A copy would delete the file at the end of its own, possibly shorter, life.
    TFileRemover(const TFileRemover&) = delete;
    TFileRemover& operator=(const TFileRemover&) = delete;

private:
    std::string fileName_;
};

// Reads the whole stream from its beginning, wherever its position was, and leaves the position at
// the end. An empty stream gives an empty string without a read.
std::string StreamBytes(TStream& Stream)
{
    std::string bytes(static_cast<size_t>(Stream.Size()), '\0');
    Stream.Seek(0, TSeekOrigin::soBeginning);
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

}  // namespace

// Image is a child of ImagePanel, so the class must declare ImagePanel ahead of Image: members are
// initialised in the order of their declaration.
TRovuduzeLinkForm::TRovuduzeLinkForm(QWidget* Owner, IRovuduzeLinkHost& Host)
    : QDialog(Owner),
      ImagePanel(new QWidget(this)),
      Image(NewPlainLabel(ImagePanel, "Image")),
      PatRefLabel(NewPlainLabel(this, "PatRefLabel")),
      PatRefValueLabel(NewPlainLabel(this, "PatRefValueLabel")),
      GenderLabel(NewPlainLabel(this, "GenderLabel")),
      GenderValueLabel(NewPlainLabel(this, "GenderValueLabel")),
      YearOfBirthLabel(NewPlainLabel(this, "YearOfBirthLabel")),
      YearOfBirthValueLabel(NewPlainLabel(this, "YearOfBirthValueLabel")),
      LinkBtn(new QPushButton(this)),
      LoadingPanel(NewPlainLabel(this, "LoadingPanel")),
      host_(Host)
{
    setObjectName("RovuduzeLinkForm");
    setWindowTitle("Rovuduze link");
    ImagePanel->setObjectName("ImagePanel");
    ImagePanel->setStyleSheet("background-color: black;");
    Image->setAlignment(Qt::AlignCenter);
    LinkBtn->setObjectName("LinkBtn");
    LoadingPanel->setText("Loading data...");
    LoadingPanel->setAlignment(Qt::AlignCenter);
    // The panel lies over the whole form; without a filled background the controls beneath would
    // show through.
    LoadingPanel->setAutoFillBackground(true);
    int top = LabelLeft;
    for (auto [label, value] : {std::pair{PatRefLabel, PatRefValueLabel}, std::pair{YearOfBirthLabel, YearOfBirthValueLabel},
                                std::pair{GenderLabel, GenderValueLabel}}) {
        // The rows start at 8, 32 and 56. Labels are 170 - 8 - 5 = 157 wide and values 520 - 170 -
        // 8 = 342.
        label->setGeometry(LabelLeft, top, ValueLeft - LabelLeft - Gap, RowHeight);
        value->setGeometry(ValueLeft, top, FormWidth - ValueLeft - LabelLeft, RowHeight);
        top += RowHeight + 4;
    }
    connect(LinkBtn, &QPushButton::clicked, this, [this] { LinkBtnClick(); });
    // QRect::bottom is the last row inside the rectangle, hence the + 1: the gender row covers 56
    // to 75, so the form is 76 + 5 + 220 = 301 high until questions are added.
    setFixedSize(FormWidth, GenderLabel->geometry().bottom() + 1 + Gap + ImageAreaHeight);
    PlaceControls();
}

TRovuduzeLinkForm::~TRovuduzeLinkForm() = default;

// The language must be set before the form is shown, because GetLink sends it to the service just
// once, when the link is first needed.
void TRovuduzeLinkForm::SetLanguage(const THvxLangIntf* Lang) { lang_ = Lang; }

// The dialog is accepted after the waiting form closes without an error, even if the analysis was
// not finished, so the return value does not tell whether a result was stored.
int TRovuduzeLinkForm::ShowForImage() { return exec(); }

void TRovuduzeLinkForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The form shows before the slow work starts.
    if (loadPosted_) return;
    // Show events can come again, for instance after the form was hidden, but the data is loaded
    // once. The queued call runs from the event loop after this event has been handled.
    loadPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { LoadData(); }, Qt::QueuedConnection);
}

void TRovuduzeLinkForm::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    PlaceControls();
}

void TRovuduzeLinkForm::PlaceControls()
{
    const int height = this->height();
    const int questionsBottom =
        questionFrames_.empty() ? GenderLabel->geometry().bottom() + 1 : questionFrames_.back()->geometry().bottom() + 1;
    // With the height set in LoadData the panel gets 220 - 40 = 180 pixels. The lower limit of 0
    // keeps a small form from giving it a negative height.
    ImagePanel->setGeometry(0, questionsBottom + Gap, width(), std::max(0, height - ButtonMargin - questionsBottom - Gap));
    Image->setGeometry(0, 0, ImagePanel->width(), ImagePanel->height());
    LinkBtn->adjustSize();
    LinkBtn->move((width() - LinkBtn->width()) / 2, height - ButtonMargin + (ButtonMargin - LinkBtn->height()) / 2);
    LoadingPanel->setGeometry(0, 0, width(), height);
    // Question frames are created later than the panel and would otherwise lie above it.
    LoadingPanel->raise();
    ShowImage();
}

void TRovuduzeLinkForm::ShowImage()
{
    // PlaceControls also runs from the constructor, before a picture is loaded.
    if (!jpeg_) return;
    QPixmap picture;
    // The picture is decoded from the original bytes on every call, so repeated resizing does not
    // scale an already scaled image. Data that cannot be decoded leaves the label unchanged.
    picture.loadFromData(reinterpret_cast<const uchar*>(jpeg_->data()), static_cast<uint>(jpeg_->size()), "JPG");
    if (!picture.isNull() && ImagePanel->width() > 0 && ImagePanel->height() > 0)
        Image->setPixmap(picture.scaled(ImagePanel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TRovuduzeApiLink& TRovuduzeLinkForm::GetLink()
{
    if (link_ != nullptr) return *link_;
    TRovuduzeApiLink& link = GetRovuduzeApiLink();
    link.Configure(ReadRovuduzeLinkSettings());
    if (lang_ != nullptr) link.SetSessionLanguage(RovuduzeSessionLanguageOf(LangIdOfLocale(lang_->GetLocaleId())));
    // The pointer is set last: if reading the settings or sending the language raises, the next
    // call goes through the whole setup again.
    link_ = &link;
    return link;
}

bool TRovuduzeLinkForm::IsFemale() const
{
    const std::string& gender = host_.Patient().Gender;
    // Either letter counts in both cases; any other value, an empty one included, makes the
    // request say MALE.
    return SameText(gender, "v") || SameText(gender, "f");
}

int32_t TRovuduzeLinkForm::GetRiskAnswer(const std::string& QuestionId) const
{
    for (const TRovuduzeLinkQuestionFrame* frame : questionFrames_)
        if (SameText(frame->QuestionId(), QuestionId)) return frame->GetAnswer();
    // A question that is not on the form, such as one whose slot has an empty identifier, counts
    // as unanswered.
    return RovuduzeAnswerUnknown;
}

void TRovuduzeLinkForm::LoadData()
{
    TWaitCursor wait;
    // The thread is about to block on the network, so the form is drawn now rather than by a later
    // paint event.
    repaint();
    for (TRovuduzeLinkQuestionFrame* frame : questionFrames_) delete frame;
    questionFrames_.clear();
    try {
        // GetLink comes before GetSettings because it sets the session language, and the settings
        // reply carries texts specific to that language.
        TRovuduzeApiLink& link = GetLink();
        // Old data is dropped before each fetch, so a failure leaves the member empty and
        // LinkBtnClick does not work with stale texts or a stale picture.
        settings_.reset();
        settings_ = link.Api().GetSettings();
        jpeg_.reset();
        jpeg_ = host_.LoadJpeg();
        // Leaving here or through the handler below keeps LoadingPanel over the controls.
        if (!jpeg_) return;
        ShowPatient();
        const TRovuduzeSettings& texts = *settings_;
        setWindowTitle(ServiceText("Rovuduze - " + texts.Text("opAnalysis.NEW.title")));
        PatRefLabel->setText(ServiceText(texts.Text("opAnalysis.data.patientReference") + ":"));
        GenderLabel->setText(ServiceText(texts.Text("opAnalysis.data.gender") + ":"));
        YearOfBirthLabel->setText(ServiceText(texts.Text("opAnalysis.data.yearOfBirth") + ":"));
        LinkBtn->setText(ServiceButtonText(texts.Text("opAnalysis.USER_ROI.submit")));
        CreateQuestions();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return;
    }
    const int bottom =
        questionFrames_.empty() ? GenderLabel->geometry().bottom() + 1 : questionFrames_.back()->geometry().bottom() + 1;
    setFixedSize(FormWidth, bottom + Gap + ImageAreaHeight);
    // Called directly because an unchanged size brings no resize event, and without questions the
    // picture just loaded would not appear.
    PlaceControls();
    LoadingPanel->hide();
}

void TRovuduzeLinkForm::ShowPatient()
{
    const TPatientData& patient = host_.Patient();
    PatRefValueLabel->setText(ServiceText(
        FormatPatientReference(patient.DentistID, patient.PatientSrcID, patient.FirstName, patient.LastName)));
    uint16_t year = 0, month = 0, day = 0;
    // Without a birth date the year stays 0 and the field is left blank; StartAnalysis later
    // refuses such a patient.
    if (patient.BirthDate != 0) DecodeDate(patient.BirthDate, year, month, day);
    YearOfBirthValueLabel->setText(year == 0 ? QString() : QString::number(year));
    // The gender words come from the service's texts, so settings_ must be filled before this
    // method is called.
    GenderValueLabel->setText(
        ServiceText(settings_->Text(IsFemale() ? "opAnalysis.data.gender.FEMALE" : "opAnalysis.data.gender.MALE")));
}

void TRovuduzeLinkForm::CreateQuestions()
{
    const std::vector<std::string> ids = ReadRovuduzeLinkSettings().QuestionIds;
    int top = GenderLabel->geometry().bottom() + 1 + Gap;
    for (size_t n = 0; n < ids.size(); ++n) {
        // An empty slot takes no room but keeps its number: the identifiers a, empty and c give
        // QFrame1 and QFrame3, one directly below the other.
        if (ids[n].empty()) continue;
        auto* frame = new TRovuduzeLinkQuestionFrame(this);
        frame->setObjectName(QString("QFrame%1").arg(n + 1));
        frame->Setup(ids[n], *settings_);
        // The height is taken after Setup, when the frame has its question.
        frame->setGeometry(0, top, FormWidth, frame->height());
        // A child added to a form that is already visible stays hidden until it is shown.
        frame->show();
        questionFrames_.push_back(frame);
        top = frame->geometry().bottom() + 1 + Gap;
    }
}

std::string TRovuduzeLinkForm::WriteTemporaryJpeg() const
{
    const TPhotoData& photo = host_.Photo();
    const std::string fileName = GetTempDir() + "/" + MakeFileNameSafe(photo.GetDisplayId()) + ".jpg";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, jpeg_->size());
    if (block == nullptr) throw Exception("Out of memory");
    // A movable block is reached through its handle, so it must be locked to get an address for
    // the copy and unlocked again afterwards.
    std::memcpy(GlobalLock(block), jpeg_->data(), jpeg_->size());
    GlobalUnlock(block);
    const bool written = SaveGlobalMemToFile(fileName, block, jpeg_->size(), photo.CreatedTime);
    // The block still belongs to this method after saving and is freed whether or not the file was
    // written; an empty name reports the failure to the caller.
    GlobalFree(block);
    return written ? fileName : std::string();
}

void TRovuduzeLinkForm::LinkBtnClick()
{
    // The button may be pressed after loading failed or ended without a picture.
    if (!jpeg_ || !settings_) return;
    // An optional lets the hourglass end and start again within the method, while an exception or
    // early return still restores the cursor.
    std::optional<TWaitCursor> wait(std::in_place);
    const std::string fileName = WriteTemporaryJpeg();
    if (fileName.empty()) return;
    // Declared outside the try block, so the file exists while StartAnalysis reads it and is
    // deleted on every way out after this point.
    const TFileRemover remover(fileName);
    std::unique_ptr<TRovuduzeOpAnalysis> analysis;
    try {
        LoadingPanel->setText("Waiting for analysis...");
        LoadingPanel->show();
        LoadingPanel->raise();
        const TPatientData& patient = host_.Patient();
        TRovuduzeApiLink& link = GetLink();
        analysis = link.StartAnalysis(patient.DentistID, patient.PatientSrcID, fileName, GetRiskAnswer("riskAnswer1"),
                                      GetRiskAnswer("riskAnswer2"), GetRiskAnswer("riskAnswer3"), IsFemale(),
                                      patient.BirthDate, patient.FirstName, patient.LastName);
        // The waiting and result forms take the user's input: no hourglass over them.
        wait.reset();
        bool finished = false;
        {
            // The inner scope destroys the waiting form before the result form opens.
            TRovuduzeWaitForResultForm waiting(this);
            finished = waiting.Execute(lang_, link, analysis, *settings_);
        }
        if (finished && !analysis->image.IsNull) {
            wait.emplace();
            // The picture with the region drawn in is requested when the reply has an address for
            // it, otherwise the plain one. The bytes are copied out, as the stream ends with this
            // statement.
            const std::string picture =
                StreamBytes(*link.GetAnalysisImage(analysis->image, !analysis->image.urlWithRoi.IsNull));
            wait.reset();
            {
                TRovuduzeResultForm result(this);
                result.ShowResult(lang_, *settings_, *analysis, picture);
            }
            // Results with another status are shown but not stored.
            if (analysis->StatusText() == RovuduzeStatusDone)
                StoreResult(picture, RovuduzeResultNotes(ProgramText(lang_, IdTextId), *settings_, *analysis));
        }
        LoadingPanel->hide();
        accept();
    } catch (const std::exception& e) {
        // The hourglass is removed before the message appears; resetting an empty optional does
        // nothing. The dialog stays open, so the user can press the button again.
        wait.reset();
        LoadingPanel->hide();
        ShowErrorMsg(e.what());
    }
}

void TRovuduzeLinkForm::StoreResult(const std::string& Jpeg, const std::string& Notes)
{
    // The new record starts as a clone of the photo's record, and the host's own record stays
    // unchanged.
    std::unique_ptr<TPhotoData> record = TPhotoData::Clone(host_.Photo(), true);
    record->Notes = Notes;
    // The identifier belongs to the source image and must not be carried over to the result.
    record->ImageGuid.clear();
    host_.StoreResultImage(record, Jpeg);
}

}  // namespace orbenta
