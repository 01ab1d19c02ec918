/*
 * Shows and edits the properties of one image record and exports the stored image with its second
 * opinion responses to a folder. Execute asks the gate, builds a controller around the caller's
 * record, fills the pages through ShowValues and runs the dialog; OK copies the fields back
 * through TakeValues. The controller turns sizes, formats and times into texts, parses typed ones,
 * and reads the image data from storage only when the record does not hold it. The created time
 * and the GUID go into the record directly from their own buttons. Those handlers need the
 * controller, so they do nothing before Execute has made one.
 */
#include "model/ui/ImagePropertiesSqlDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "model/records/ObImageData.h"
#include "model/records/SecondOpinionData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/ImageExportFiles.h"
#include "model/ui/ImgCalDlg.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "model/records/DbImage2D.h"

namespace orbenta {

namespace {

// The status box's items; item i stands for status 100 x i.
constexpr int32_t StatusTexts[] = {1221, 1223, 1225, 1444, 1224, 1222, 1504};

// Whole kilobytes, rounded down by the integer division: 2047 bytes show as 1KB and anything below
// 1024 as 0KB.
std::string KBText(int64_t Bytes)
{
    return FormatFloat("###,##0KB", static_cast<double>(Bytes / 1024), LocaleNumberSeparators());
}

// A pattern of the runtime's date and time specifiers as Qt's, for reading a typed text.
QString QtPattern(const std::string& Pattern, const TFormatSettings& Settings)
{
    QString result;
    // An m stands for the month or, after an hour, for minutes. "dd/mm/yyyy hh:mm" becomes dd, MM,
    // yyyy, hh and mm, with the quoted separators between them.
    bool afterHour = false;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Pattern[i])));
        // A run of one letter, in upper or lower case, is a single specifier; its length picks the
        // Qt form.
        size_t run = 1;
        while (i + run < Pattern.size() && std::tolower(static_cast<unsigned char>(Pattern[i + run])) == c) ++run;
        switch (c) {
        case 'y': result += run <= 2 ? "yy" : "yyyy"; break;
        case 'm': result += QString(afterHour ? "m" : "M").repeated(static_cast<int>(std::min<size_t>(run, 4))); break;
        case 'd': result += QString("d").repeated(static_cast<int>(std::min<size_t>(run, 4))); break;
        case 'h': result += QString("h").repeated(static_cast<int>(std::min<size_t>(run, 2))); break;
        case 'n': result += QString("m").repeated(static_cast<int>(std::min<size_t>(run, 2))); break;
        case 's': result += QString("s").repeated(static_cast<int>(std::min<size_t>(run, 2))); break;
        case 'z': result += "zzz"; break;
        // A / or : in the pattern stands for the program's own separator. It is quoted so that Qt
        // reads it as literal text and not as a part of its format.
        case '/': result += QString("'%1'").arg(QChar(Settings.DateSeparator)).repeated(static_cast<int>(run)); break;
        case ':': result += QString("'%1'").arg(QChar(Settings.TimeSeparator)).repeated(static_cast<int>(run)); break;
        default: result += QString("'%1'").arg(QString::fromStdString(Pattern.substr(i, run)));
        }
        // The flag survives separators and blanks but not another letter: in "hh:mm:ss" it is set
        // by hh, kept by the colon, and cleared once mm has been taken as minutes.
        afterHour = c == 'h' || (afterHour && c != 'm' && !std::isalpha(static_cast<unsigned char>(c)));
        // The loop's own ++i adds the last character of the run.
        i += run - 1;
    }
    return result;
}

}  // namespace

// --- the controller ---

TImagePropertiesController::TImagePropertiesController(IO3DbReadConnection* Read, bool AutoOpen,
                                                       int32_t NumberingSystem, TDbImage2D& Image)
    : PixelWidth(Image.GetPixelSizeX()), PixelHeight(Image.GetPixelSizeY()), image_(Image), autoOpen_(AutoOpen),
      numberingSystem_(NumberingSystem)
{
    // A record that already holds its image data answers for itself and saves the storage read.
    // Without a read interface it is asked too, since there is no other source.
    if (Image.IsImageDataDecoded() || Image.HasImageBitmap() || !Read) {
        TakeFacts(Image);
        return;
    }
    // The read goes into a separate record, so the caller's Image keeps its values. TakeFacts
    // copies plain numbers and texts out of it, so it may end with this constructor.
    TDbImage2D stored(Image.GetOwnerContext());
    stored.SetImageGuid(Image.GetImageGuid());
    Read->SelectImage2D(Image.GetClinicId(), Image.GetPatientId(), Image.GetImageId(), stored, rmImageData);
    TakeFacts(stored);
}

void TImagePropertiesController::TakeFacts(TDbImage2D& Source)
{
    memorySize_ = Source.GetImageMemorySize();
    blobSize_ = Source.GetImageBitmapSize();
    const TPoint size = Source.GetImageDimensions();
    width_ = size.X;
    height_ = size.Y;
    const int32_t pixelType = Source.GetPixelType();
    // IppBytes counts bytes per pixel, so 3 bytes give 24 bits; without a pixel type the depth is
    // 0.
    bitsPerPixel_ = pixelType == IppFormatNone ? 0 : IppBytes(pixelType) * 8;
    formatName_ = Source.GetImageFormatName();
    // The test looks at the caller's record, while the replacement comes from the image data in
    // Source. One missing axis replaces both, so width and height come from the same origin.
    if (image_.GetPixelSizeX() == 0 || image_.GetPixelSizeY() == 0) {
        const TDPoint res = Source.GetImageData().GetCore().GetImageRes();
        PixelWidth = res.X;
        PixelHeight = res.Y;
    }
    // Size in memory to stored size: 3145728 bytes stored as 262144 give 12. An empty blob gives 0
    // instead of a division by zero.
    compressionRatio_ = blobSize_ == 0 ? 0 : static_cast<double>(memorySize_) / blobSize_;
}

std::string TImagePropertiesController::PhotoDbText() const
{
    const int32_t index = image_.GetImageIndex();
    // At least three digits: index 7 shows as 007. A negative index shows as a dash.
    return index < 0 ? "-" : Format("%.3d", index);
}

std::string TImagePropertiesController::ImageSizeText() const { return KBText(memorySize_); }

std::string TImagePropertiesController::DbSizeText() const
{
    // The ratio means nothing without a stored size, so the whole text is a question mark then.
    if (blobSize_ == 0) return "?";
    return Format("%s (%s-compr = 1:%0.1f)", KBText(blobSize_), formatName_, compressionRatio_);
}

std::string TImagePropertiesController::ColorFormatText() const
{
    std::string suffix;
    // The number of values follows from the depth: 8 bits give 1 << 8 = 256. Depths outside these
    // branches, such as 0 or 32, show the bpp figure alone.
    if (bitsPerPixel_ >= 1 && bitsPerPixel_ <= 8)
        suffix = Format(", %d %s", 1 << bitsPerPixel_, GetLangStr(447));
    else if (bitsPerPixel_ == 16)
        suffix = Format(", 65536 %s, 32 %s", GetLangStr(448), GetLangStr(447));
    else if (bitsPerPixel_ == 24)
        suffix = Format(", 16M %s, 256 %s", GetLangStr(448), GetLangStr(447));
    return Format("%dbpp%s", bitsPerPixel_, suffix);
}

std::string TImagePropertiesController::ResolutionText() const
{
    // Pixel sizes are in micrometres, so the division by 1000 gives millimetres: 1000 pixels of 20
    // µm are 20.0 mm.
    return Format("%dx%d %s, %0.1fx%0.1f mm", width_, height_, GetLangStr(392), width_ * PixelWidth / 1000,
                  height_ * PixelHeight / 1000);
}

std::string TImagePropertiesController::PixelSizeText(double Micrometres)
{
    // One to four decimals. The pixel size fields show this text, and OK parses the fields back,
    // so it also sets the precision a value passes through the dialog with.
    return FormatFloat("0.0###", Micrometres, LocaleNumberSeparators());
}

std::string TImagePropertiesController::DpiText(double Micrometres)
{
    // An inch has 25400 micrometres: a pixel of 20 µm gives 25400 / 20 = 1270 dpi. A size of 0
    // means unknown and would divide by zero.
    if (Micrometres == 0) return "?";
    return FormatFloat("0", 25400 / Micrometres, LocaleNumberSeparators()) + " dpi";
}

std::string TImagePropertiesController::ToothPositionsText() const
{
    return fdi2externalLc(image_.GetToothCodes(), numberingSystem_);
}

std::string TImagePropertiesController::DateTimeText(double Time)
{
    // Time 0 means not set and gives an empty text. "ddddd tt" is the short date followed by the
    // long time, the first pattern ParseDateTimeText tries on its own.
    return Time == 0 ? std::string() : FormatDateTime("ddddd tt", Time, ProgramFormatSettings());
}

double TImagePropertiesController::ParseDateTimeText(const std::string& Text)
{
    // The runtime's parser goes first; the patterns below serve texts it does not take.
    TDateTime result = 0;
    if (TryStrToDateTime(Text, result)) return result;
    const TFormatSettings settings = ProgramFormatSettings();
    const QString text = QString::fromStdString(Trim(Text));
    // From the fullest form to the date alone. QDateTime::fromString wants the whole text to fit
    // the pattern, so a date without a time passes only the last one and gets midnight.
    for (const std::string& pattern : {settings.ShortDateFormat + " " + settings.LongTimeFormat,
                                       settings.ShortDateFormat + " " + settings.ShortTimeFormat,
                                       settings.ShortDateFormat}) {
        const QDateTime time = QDateTime::fromString(text, QtPattern(pattern, settings));
        if (!time.isValid()) continue;
        const QDate d = time.date();
        const QTime t = time.time();
        // A date Qt accepts but the runtime cannot encode does not end the search; the next
        // pattern is tried.
        if (TryEncodeDateTime(static_cast<uint16_t>(d.year()), static_cast<uint16_t>(d.month()),
                              static_cast<uint16_t>(d.day()), static_cast<uint16_t>(t.hour()),
                              static_cast<uint16_t>(t.minute()), static_cast<uint16_t>(t.second()),
                              static_cast<uint16_t>(t.msec()), result))
            return result;
    }
    throw EConvertError(Format("'%s' is not a valid date and time", Text));
}

double TImagePropertiesController::ParsePixelSize(const std::string& Text)
{
    double value = 0;
    // Written as !(value >= 0) so that NaN is refused along with negative numbers. 0 passes and
    // stands for an unknown size.
    if (!TImageCalibrationDlg::ParseNumber(Text, value) || !(value >= 0)) throw Exception(GetLangStr(109));
    return value;
}

// --- the form ---

namespace {

// Returns the widget with its own type, so that creating, naming and assigning it to a member fit
// in one expression.
template <class T>
T* Named(T* Widget, const char* Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit* ReadOnlyEdit(QWidget* Owner, const char* Name)
{
    auto* edit = Named(new QLineEdit(Owner), Name);
    edit->setReadOnly(true);
    return edit;
}

QToolButton* ToolButton(QWidget* Owner, const char* Name, const char* Icon)
{
    auto* button = Named(new QToolButton(Owner), Name);
    button->setIcon(QIcon::fromTheme(Icon));
    // A tool button shows its text when it has no icon, so the dots appear where the icon theme
    // lacks the named one.
    button->setText(QStringLiteral("..."));
    return button;
}

QLabel* Label(QWidget* Owner, const char* Name, const std::string& Text)
{
    return Named(new QLabel(Q(Text), Owner), Name);
}

}  // namespace

TImagePropertiesForm::TImagePropertiesForm(QWidget* Parent, TDbConnection& Storage, TFunctionGate Gate)
    : QDialog(Parent), gate_(std::move(Gate))
{
    // May be empty when the storage offers no read interface. The controller then relies on the
    // record alone, and ExportTo raises if the record has no image bitmap.
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    FormCreate();
}

// The counterpart of RestoreFormPlacement at the end of FormCreate.
TImagePropertiesForm::~TImagePropertiesForm() { StoreFormPlacement(this); }

void TImagePropertiesForm::FormCreate()
{
    setObjectName("ImagePropertiesForm");
    setWindowTitle(Q(GetLangStr(153)));
    Pages = Named(new QTabWidget(this), "Pages");
    // The pages are built before the connections below, because the Create functions also make the
    // calibration, date and GUID buttons those connections need.
    GeneralPage = CreateGeneralPage();
    ImagePage = CreateImagePage();
    SecondOpinionPage = CreateSecondOpinionPage();
    Pages->addTab(GeneralPage, Q(GetLangStr(83)));
    Pages->addTab(ImagePage, Q(GetLangStr(198)));
    Pages->addTab(SecondOpinionPage, QStringLiteral("Zezora Vidiviv"));

    ExportBtn = Named(new QPushButton(Q(GetLangStr(828) + "..."), this), "ExportBtn");
    ExportBtn->setIcon(QIcon::fromTheme("document-save-as"));
    OKBtn = Named(new QPushButton(Q(GetLangStr(118)), this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(Q(GetLangStr(119)), this), "CancelBtn");
    HelpBtn = Named(new QPushButton(Q(GetLangStr(29)), this), "HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Cancel only closes the dialog; the fields are not copied to the record, as TakeValues runs
    // from OK alone.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(PixelWidthCalbtn, &QToolButton::clicked, this, [this] { PixelWidthCalbtnClick(); });
    connect(PixelHeightCalBtn, &QToolButton::clicked, this, [this] { PixelHeightCalBtnClick(); });
    connect(EditCreatedDateBtn, &QToolButton::clicked, this, [this] { EditCreatedDateBtnClick(); });
    connect(ChangeGuidBtn, &QToolButton::clicked, this, [this] { ChangeGuidBtnClick(); });
    // Comes last, when the widgets and the layout exist.
    RestoreFormPlacement(this);
}

QWidget* TImagePropertiesForm::CreateGeneralPage()
{
    auto* page = Named(new QWidget(this), "GeneralPage");
    auto* form = new QFormLayout(page);
    PhotoIdLabel = Label(page, "PhotoIdLabel", "");
    form->addRow(PhotoIdLabel);
    ToothPosLabel = Label(page, "ToothPosLabel", GetLangStrColon(133));
    ToothPosEdit = Named(new QLineEdit(page), "ToothPosEdit");
    form->addRow(ToothPosLabel, ToothPosEdit);
    NotesLabel = Label(page, "NotesLabel", GetLangStrColon(340));
    NotesMemo = Named(new QPlainTextEdit(page), "NotesMemo");
    NotesMemo->setToolTip(Q(GetLangStr(61)));
    // Tab leaves the memo for the next field instead of inserting a tab character into the notes.
    NotesMemo->setTabChangesFocus(true);
    NotesLabel->setBuddy(NotesMemo);
    form->addRow(NotesLabel, NotesMemo);
    BatchPrintBtn = Named(new QCheckBox(Q(GetLangStr(134)), page), "BatchPrintBtn");
    UsePageWidthBtn = Named(new QCheckBox(Q(GetLangStr(140)), page), "UsePageWidthBtn");
    AutoOpenCk = Named(new QCheckBox(Q(GetLangStr(394)), page), "AutoOpenCk");
    form->addRow(BatchPrintBtn);
    form->addRow(UsePageWidthBtn);
    form->addRow(AutoOpenCk);

    ImageStatusLabel = Label(page, "ImageStatusLabel", GetLangStr(1385));
    ImageStatusCb = Named(new QComboBox(page), "ImageStatusCb");
    // The order of StatusTexts is part of the stored value: TakeValues saves 100 x the item's
    // index, so a new status belongs at the end and must not shift the others.
    for (size_t i = 0; i < std::size(StatusTexts); ++i)
        ImageStatusCb->addItem(QIcon::fromTheme(i == 0 ? "dialog-question" : "emblem-default"),
                               Q(GetLangStr(StatusTexts[i])));
    DoctorLabel = Label(page, "DoctorLabel", GetLangStrColon(1389));
    DoctorsCb = Named(new QComboBox(page), "DoctorsCb");
    // No names are filled in here. An editable box shows any text set with setCurrentText, while a
    // fixed one would ignore a doctor who is not among its items.
    DoctorsCb->setEditable(true);
    FlagsLabel = Label(page, "FlagsLabel", "");
    // Kept for the records' status and doctor, not shown.
    for (QWidget* hidden : {static_cast<QWidget*>(ImageStatusLabel), static_cast<QWidget*>(ImageStatusCb),
                            static_cast<QWidget*>(DoctorLabel), static_cast<QWidget*>(DoctorsCb),
                            static_cast<QWidget*>(FlagsLabel)})
        hidden->setVisible(false);
    return page;
}

QWidget* TImagePropertiesForm::CreateImagePage()
{
    auto* page = Named(new QWidget(this), "ImagePage");
    auto* form = new QFormLayout(page);
    // Puts the field and its button side by side, as a form row takes only one widget or layout
    // next to its label.
    auto withButton = [&](QLineEdit* Edit, QToolButton* Button) {
        auto* row = new QHBoxLayout;
        row->addWidget(Edit);
        row->addWidget(Button);
        return row;
    };
    CreatedDateEdit = ReadOnlyEdit(page, "CreatedDateEdit");
    EditCreatedDateBtn = ToolButton(page, "EditCreatedDateBtn", "document-properties");
    form->addRow(Label(page, "CreatedDateLabel", GetLangStrColon(147)),
                 withButton(CreatedDateEdit, EditCreatedDateBtn));
    SavedDateEdit = ReadOnlyEdit(page, "SavedDateEdit");
    form->addRow(Label(page, "SavedDateLabel", GetLangStrColon(1917)), SavedDateEdit);
    ChangedDateEdit = ReadOnlyEdit(page, "ChangedDateEdit");
    form->addRow(Label(page, "ModifiedLabel", GetLangStrColon(148)), ChangedDateEdit);
    PhotoDbEdit = ReadOnlyEdit(page, "PhotoDbEdit");
    form->addRow(Label(page, "PhotoDbLabel", GetLangStrColon(144)), PhotoDbEdit);
    ImageSizeEdit = ReadOnlyEdit(page, "ImageSizeEdit");
    form->addRow(Label(page, "ImageSizeLabel", GetLangStrColon(145)), ImageSizeEdit);
    ImageDbSizeEdit = ReadOnlyEdit(page, "ImageDbSizeEdit");
    form->addRow(Label(page, "DbSizeLabel", GetLangStrColon(146)), ImageDbSizeEdit);
    ImageColFormatEdit = ReadOnlyEdit(page, "ImageColFormatEdit");
    form->addRow(Label(page, "ColFormatLabel", GetLangStrColon(1182)), ImageColFormatEdit);
    ImageResolutionEdit = ReadOnlyEdit(page, "ImageResolutionEdit");
    form->addRow(Label(page, "ResolutionLabel", GetLangStrColon(345)), ImageResolutionEdit);

    // Builds one row for a pixel size. Edit, Dpi and Button are references to the form's pointer
    // members, which are assigned here, so the width and height rows cannot drift apart.
    auto pixelRow = [&](const char* LabelName, int32_t Text, QLineEdit*& Edit, const char* EditName, const char* UmName,
                        QLabel*& Dpi, const char* DpiName, QToolButton*& Button, const char* ButtonName) {
        Edit = Named(new QLineEdit(page), EditName);
        Dpi = Label(page, DpiName, "");
        Button = ToolButton(page, ButtonName, "measure");
        auto* row = new QHBoxLayout;
        row->addWidget(Edit);
        row->addWidget(Label(page, UmName, "µm"));
        row->addWidget(Dpi);
        row->addWidget(Button);
        auto* label = Label(page, LabelName, GetLangStrColon(Text));
        // The row holds a layout, not a single field, so the label's shortcut key has to be tied
        // to the edit by hand.
        label->setBuddy(Edit);
        form->addRow(label, row);
    };
    pixelRow("PixelWidthLabel", 349, XmuPerDEdit, "XmuPerDEdit", "UmLabel1", DpiWLabel, "DpiWLabel", PixelWidthCalbtn,
             "PixelWidthCalbtn");
    pixelRow("PixelHeightLabel", 389, YmuPerDEdit, "YmuPerDEdit", "UmLabel2", DpiHLabel, "DpiHLabel", PixelHeightCalBtn,
             "PixelHeightCalBtn");
    ImageGUIDEdit = ReadOnlyEdit(page, "ImageGUIDEdit");
    ChangeGuidBtn = ToolButton(page, "ChangeGuidBtn", "view-refresh");
    form->addRow(Label(page, "ImageGUIDLabel", "GUID:"), withButton(ImageGUIDEdit, ChangeGuidBtn));
    SourceIDValueLabel = Label(page, "SourceIDValueLabel", "");
    // The source ID comes from the record's data, so it is shown as it stands and not read as
    // markup.
    SourceIDValueLabel->setTextFormat(Qt::PlainText);
    form->addRow(Label(page, "SourceIDLabel", "Source ID:"), SourceIDValueLabel);
    return page;
}

QWidget* TImagePropertiesForm::CreateSecondOpinionPage()
{
    auto* page = Named(new QWidget(this), "SecondOpinionPage");
    auto* form = new QFormLayout(page);
    // Value labels hold texts taken from the record's second opinion data, hence plain text for
    // each of them.
    auto value = [&](const char* Name) {
        QLabel* label = Label(page, Name, "");
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    SoDataStatusValueLabel = value("SoDataStatusValueLabel");
    form->addRow(Label(page, "SoDataStatusLabel", GetLangStrColon(318)), SoDataStatusValueLabel);
    SoRequestIDEdit = ReadOnlyEdit(page, "SoRequestIDEdit");
    form->addRow(Label(page, "SoRequestIDLabel", GetLangStrColon(2137)), SoRequestIDEdit);
    SoIngestionIDEdit = ReadOnlyEdit(page, "SoIngestionIDEdit");
    form->addRow(Label(page, "SoIngestionIDLabel", GetLangStrColon(2138)), SoIngestionIDEdit);
    SoResponseLengthValueLabel = value("SoResponseLengthValueLabel");
    form->addRow(Label(page, "SoResponseLengthLabel", GetLangStrColon(2139)), SoResponseLengthValueLabel);
    SoCacheSizeValueLabel = value("SoCacheSizeValueLabel");
    form->addRow(Label(page, "SoCacheSizeLabel", GetLangStrColon(2140)), SoCacheSizeValueLabel);
    SoDataErrorMessageLabel = Label(page, "SoDataErrorMessageLabel", GetLangStrColon(945));
    SoDataErrorMessageValueLabel = value("SoDataErrorMessageValueLabel");
    form->addRow(SoDataErrorMessageLabel, SoDataErrorMessageValueLabel);
    SoWorkstationValueLabel = value("SoWorkstationValueLabel");
    form->addRow(Label(page, "SoWorkstationLabel", GetLangStr(993)), SoWorkstationValueLabel);
    return page;
}

// True after OK, with the values in Image; no call here writes the record to storage, so saving is
// left to the caller. False when the gate refuses or the dialog is cancelled, and AutoOpen then
// keeps its value. The controller works on Image itself, so Image must stay alive while the dialog
// is in use.
bool TImagePropertiesForm::Execute(TDbImage2D& Image, int32_t NumberingSystem, bool& AutoOpen)
{
    const std::string what = "Image properties of image " + Image.GetImageId() + " of patient " + Image.GetPatientId();
    if (!GateFunction(gate_, FuncImageProperties, Image.GetClinicId(), what)) return false;
    // Dropped before the new one is built: if that constructor raises, the button handlers find no
    // controller instead of one for the previous image.
    controller_.reset();
    controller_ = std::make_unique<TImagePropertiesController>(read_.get(), AutoOpen, NumberingSystem, Image);
    ShowValues();
    NotesMemo->setFocus();
    if (exec() != QDialog::Accepted) return false;
    AutoOpen = AutoOpenCk->isChecked();
    // Logged only after OK, with the same wording the gate was asked with.
    LogGatedChange(FuncImageProperties, Image.GetClinicId(), what);
    return true;
}

void TImagePropertiesForm::ShowValues()
{
    const TImagePropertiesController& c = *controller_;
    TDbImage2D& image = c.Image();
    // The status and doctor boxes are hidden but must be filled all the same, because TakeValues
    // reads them back into the record.
    const int32_t status = image.GetImageStatus();
    // Status 300 selects item 3. A value that is no multiple of 100, is negative or lies past the
    // last item, such as 350 or 700, selects item 0.
    ImageStatusCb->setCurrentIndex(status % 100 == 0 && status / 100 >= 0 && status / 100 < ImageStatusCb->count()
                                       ? status / 100
                                       : 0);
    DoctorsCb->setCurrentText(Q(image.GetDoctor()));
    NotesMemo->setPlainText(Q(image.GetNotes()));
    BatchPrintBtn->setChecked(image.GetBatchPrint());
    UsePageWidthBtn->setChecked(image.GetPrintWide());
    AutoOpenCk->setChecked(c.AutoOpen());
    ToothPosEdit->setText(Q(c.ToothPositionsText()));
    PhotoIdLabel->setText(Q(image.GetDisplayId()));

    const TDateTime inserted = image.GetInsertedTime();
    CreatedDateEdit->setText(Q(c.DateTimeText(image.GetCreatedTime())));
    // A record without an insert time shows its created time as the saved date.
    SavedDateEdit->setText(Q(c.DateTimeText(inserted == 0 ? image.GetCreatedTime() : inserted)));
    ChangedDateEdit->setText(Q(c.DateTimeText(image.GetChangedTime())));
    PhotoDbEdit->setText(Q(c.PhotoDbText()));
    ImageSizeEdit->setText(Q(c.ImageSizeText()));
    ImageDbSizeEdit->setText(Q(c.DbSizeText()));
    ImageColFormatEdit->setText(Q(c.ColorFormatText()));
    ImageResolutionEdit->setText(Q(c.ResolutionText()));
    // The controller's pixel sizes, not the record's: they hold the resolution from the image data
    // when the record lacks a size, and OK then stores what the field shows.
    XmuPerDEdit->setText(Q(c.PixelSizeText(c.PixelWidth)));
    DpiWLabel->setText(Q(c.DpiText(c.PixelWidth)));
    YmuPerDEdit->setText(Q(c.PixelSizeText(c.PixelHeight)));
    DpiHLabel->setText(Q(c.DpiText(c.PixelHeight)));
    ImageGUIDEdit->setText(Q(image.GetImageGuid()));
    SourceIDValueLabel->setText(Q(image.GetSourceId()));

    const TSecondOpinionData& so = image.GetSecondOpinionData();
    const int soIndex = Pages->indexOf(SecondOpinionPage);
    // The page is hidden, not removed, so its index stays valid and a later Execute with another
    // image can show it again.
    Pages->setTabVisible(soIndex, so.State != TSecondOpinionDataState::sodastNone);
    SoDataStatusValueLabel->setText(Q(SoStateText(so.State)));
    SoRequestIDEdit->setText(Q(so.RequestID));
    SoIngestionIDEdit->setText(Q(so.IngestionID));
    SoResponseLengthValueLabel->setText(Q(FormatByteSize(static_cast<int64_t>(so.GetImgResponse.size()))));
    SoCacheSizeValueLabel->setText(Q(FormatByteSize(static_cast<int64_t>(so.ImgResponseBson.size()))));
    SoDataErrorMessageValueLabel->setText(Q(so.ErrorMessage));
    // Label and value are switched together, so no empty error row remains; both are set on each
    // call because the form can be used again.
    SoDataErrorMessageLabel->setVisible(!so.ErrorMessage.empty());
    SoDataErrorMessageValueLabel->setVisible(!so.ErrorMessage.empty());
    SoWorkstationValueLabel->setText(Q(so.WorkStation));
}

// The reverse of ShowValues for the fields the user can edit. The created time and the GUID are
// missing here since their buttons have already set them.
void TImagePropertiesForm::TakeValues()
{
    TDbImage2D& image = controller_->Image();
    image.SetImageStatus(100 * ImageStatusCb->currentIndex());
    image.SetDoctor(S(DoctorsCb->currentText()));
    image.SetNotes(S(NotesMemo->toPlainText()));
    image.SetBatchPrint(BatchPrintBtn->isChecked());
    image.SetPrintWide(UsePageWidthBtn->isChecked());
    // Raises on a text that is no number or is negative, which ends the copying at this point.
    image.SetPixelSizeX(TImagePropertiesController::ParsePixelSize(S(XmuPerDEdit->text())));
    image.SetPixelSizeY(TImagePropertiesController::ParsePixelSize(S(YmuPerDEdit->text())));
    // The record recomputes its pocket index from the new codes.
    image.SetToothCodesAndIndex(external2fdi(S(ToothPosEdit->text()), controller_->NumberingSystem()));
}

void TImagePropertiesForm::OKBtnClick()
{
    // accept() is reached only when TakeValues succeeds, so a bad pixel size does not close the
    // dialog as accepted.
    RunStep([this] {
        TakeValues();
        accept();
    });
}

void TImagePropertiesForm::HelpBtnClick()
{
    // OnHelp is optional; without it the button and F1 have no effect.
    if (OnHelp) OnHelp();
}

void TImagePropertiesForm::keyPressEvent(QKeyEvent* Event)
{
    // F1 is used up here. Other keys go on to QDialog, which handles Enter for the default button
    // and Escape for cancelling.
    if (Event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Shared by both pixel size buttons. Only the field's text changes; the record gets the new size
// through TakeValues on OK.
void TImagePropertiesForm::Calibrate(QLineEdit* Edit, int32_t LabelText)
{
    double value = 0;
    // The calibration starts from the present value, so without a readable number in the field
    // there is nothing to scale and the dialog does not open.
    if (!TImageCalibrationDlg::ParseNumber(S(Edit->text()), value)) return;
    RunStep([&] {
        std::string caption = GetLangStr(LabelText);
        // An & in a label text marks its shortcut key; in a window title it would show as a
        // character.
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        TImageCalibrationDlg dialog(this);
        dialog.SetTexts(caption, GetLangStrColon(LabelText), "mm");
        double newValue = 0, percentage = 0;
        // Up to five decimals, with trailing zeros left out: 20.5 stays 20.5. A cancelled
        // calibration leaves the field as it was.
        if (dialog.Execute(value, newValue, percentage)) Edit->setText(Q(FormatFloatDot("0.#####", newValue)));
    });
}

void TImagePropertiesForm::PixelWidthCalbtnClick() { Calibrate(XmuPerDEdit, 349); }

void TImagePropertiesForm::PixelHeightCalBtnClick() { Calibrate(YmuPerDEdit, 389); }

void TImagePropertiesForm::EditCreatedDateBtnClick()
{
    // The controller exists only once Execute has run.
    if (!controller_) return;
    RunStep([this] {
        TDbImage2D& image = controller_->Image();
        QInputDialog input(this);
        input.setObjectName("InputQuery");
        input.setWindowTitle(Q(GetLangStr(1694)));
        input.setLabelText(Q(GetLangStrColon(1154)));
        // The proposal has the form ParseDateTimeText reads, so confirming it unchanged is the
        // plain case; a record without a created time starts with an empty field.
        input.setTextValue(Q(TImagePropertiesController::DateTimeText(image.GetCreatedTime())));
        input.setOkButtonText(Q(GetLangStr(118)));
        input.setCancelButtonText(Q(GetLangStr(119)));
        if (input.exec() != QDialog::Accepted) return;
        // The text is parsed before the setter runs, so an unreadable date raises and the record
        // keeps its old time. The record takes a valid one at once, without waiting for OK.
        image.SetCreatedTime(TImagePropertiesController::ParseDateTimeText(S(input.textValue())));
        // Shown from the record and not from the typed text, so the field has the program's own
        // date format.
        CreatedDateEdit->setText(Q(TImagePropertiesController::DateTimeText(image.GetCreatedTime())));
    });
}

void TImagePropertiesForm::ChangeGuidBtnClick()
{
    if (!controller_) return;
    if (AppMessageDlg("Set new Image Guid?", TMsgDlgType::mtConfirmation, mbOKCancel, 0) != mrOk) return;
    TDbImage2D& image = controller_->Image();
    // Set in the record at once. ExportTo names its files after this GUID, so an export made
    // afterwards already uses the new one.
    image.SetImageGuid(NewGuidStr(true, true));
    ImageGUIDEdit->setText(Q(image.GetImageGuid()));
}

void TImagePropertiesForm::ExportBtnClick()
{
    if (!controller_) return;
    QFileDialog browser(this, QStringLiteral("Select folder where to export"));
    browser.setObjectName("ExportFolderDialog");
    // This option is set before the other properties, as Qt asks, because it decides which kind of
    // dialog they apply to.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setLabelText(QFileDialog::Accept, Q(GetLangStr(118)));
    browser.setLabelText(QFileDialog::Reject, Q(GetLangStr(119)));
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return;
    const std::string folder = S(browser.selectedFiles().front());
    // A failed export is handled within the step, and the properties dialog stays open either way
    // since nothing here closes it.
    RunStep([&] { ExportTo(folder); });
}

namespace {

// The bytes the blob's block holds (never past it, whatever size the record states).
std::string BlockBytes(const TDbImageBlob& Blob)
{
    const size_t count = BlobByteCount(Blob);
    // Checked before the lock, so an empty blob gives a clear message instead of an empty file.
    if (count == 0) throw Exception("Image is empty");
    // The block is only locked for copying and then unlocked; it still belongs to the blob, so it
    // is not freed here.
    const void* bytes = GlobalLock(Blob.Handle);
    std::string result(static_cast<const char*>(bytes), count);
    GlobalUnlock(Blob.Handle);
    return result;
}

// The stored image as a file: JPEG bytes as they are, any other format decoded and written as BMP.
std::string ImageFileBytes(TDbImage2D& Image, const TDbImageBlob& Blob)
{
    // JPEG data is a complete file already, and copying it avoids a second lossy compression.
    if (Blob.Format == StoredFormatJpeg) return BlockBytes(Blob);
    std::unique_ptr<TObImageData> decoded = TObImageData::Create();
    Image.DecodeImageData(Blob, *decoded);
    size_t dibSize = 0;
    // This block is made for the export, so unlike the blob's handle it has to be freed here once
    // it is copied.
    HGLOBAL dib = decoded->GetCore().ConvertToDib(dibSize, false);
    if (dib == nullptr) throw Exception("Image is empty");
    const void* bytes = GlobalLock(dib);
    TBitmapFileHeader header{};
    // The letters BM in little-endian order, the mark at the start of every BMP file.
    header.bfType = 0x4D42;
    header.bfSize = static_cast<uint32_t>(dibSize + sizeof(header));
    // Distance from the start of the file to the pixels. With a 40 byte header and 256 palette
    // entries of 4 bytes it is 14 + 40 + 1024 = 1078.
    header.bfOffBits = static_cast<uint32_t>(DibHeaderAndPaletteSize(bytes) + sizeof(header));
    // A DIB in memory has no file header, so it is put in front and the block follows unchanged.
    std::string file(reinterpret_cast<const char*>(&header), sizeof(header));
    file.append(static_cast<const char*>(bytes), dibSize);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return file;
}

}  // namespace

// Collects the files in memory first and hands them over together, so a failed read or decode
// leaves the folder untouched and the overwrite question covers them all.
void TImagePropertiesForm::ExportTo(const std::string& Folder)
{
    TDbImage2D& image = controller_->Image();
    const std::string guid = image.GetImageGuid();
    // The GUID becomes part of the file names, so its form is checked before anything is read or
    // written.
    if (!IsImageGuidText(guid)) throw Exception(Format("Cannot save image to file (%s): not a valid image GUID", guid));

    // Declared outside the branch because source may point to it and the blob taken from it is
    // used further down.
    std::unique_ptr<TDbImage2D> stored;
    TDbImage2D* source = &image;
    // Only a record without its bitmap is read from storage, into a separate record, so the one
    // being edited keeps its values.
    if (!image.HasImageBitmap()) {
        if (!read_) throw Exception(Format("Cannot save image to file (%s)", guid));
        stored = std::make_unique<TDbImage2D>(image.GetOwnerContext());
        read_->SelectImage2D(image.GetClinicId(), image.GetPatientId(), image.GetImageId(), *stored, rmImageData);
        source = stored.get();
    }
    const TDbImageBlob blob = source->GetImageBitmap();
    if (blob.Handle == nullptr) throw Exception(Format("Cannot save image to file (%s)", guid));
    // Must follow the same test as ImageFileBytes, or the extension would not match the content.
    const std::string extension = blob.Format == StoredFormatJpeg ? "jpg" : "bmp";

    std::vector<TExportFile> files;
    try {
        files.push_back({guid + "." + extension, ImageFileBytes(*source, blob)});
    } catch (const EAbort&) {
        // An abort passes unchanged. It has to be caught before std::exception, whose handler
        // would turn it into an error message.
        throw;
    } catch (const std::exception& error) {
        throw Exception(Format("Cannot save image to file (%s)", guid + "." + extension) + ": " + error.what());
    }
    const TSecondOpinionData& so = image.GetSecondOpinionData();
    // The responses come from the edited record, not from source. A response that is empty gets no
    // file, so an export writes one to three files.
    if (!so.GetImgResponse.empty()) files.push_back({guid + "." + extension + ".json", so.GetImgResponse});
    if (!so.PostResponse.empty()) files.push_back({guid + "_postresponse.json", so.PostResponse});

    // Called only when files exist already; any answer but OK leaves all of them as they are.
    const bool written = WriteExportFiles(Folder, files, [](const std::vector<std::string>& Existing) {
        std::string names;
        for (const std::string& name : Existing) names += "\r\n" + name;
        return AppMessageDlg("These files exist already and will be replaced:" + names, TMsgDlgType::mtConfirmation,
                             mbOKCancel, 0) == mrOk;
    });
    // A refused question returns false and a failed write raises, so the log names only exports
    // that were carried out.
    if (written)
        LogGatedChange(FuncImageProperties, image.GetClinicId(),
                       "Export image " + image.GetImageId() + " of patient " + image.GetPatientId() + " to " + Folder);
}

}  // namespace orbenta
