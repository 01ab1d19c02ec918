/*
 * Implements small dialogs around X-ray input: settings for an automatic 2D import, a palette for
 * rotating and mirroring, an image picker and a form that builds a tomography reference. The
 * reference form opens the picker for an existing image or the input form for a new one, and both
 * roads are meant to end in a stored image id that accept() turns into a result. Settings go
 * through ini objects, and ObSettingsMgr may be null, in which case placements and the remembered
 * step size are simply not kept. One file-level pointer tracks the open reference form, so all of
 * this belongs on the GUI thread.
 */
#include "acquisition/ui/SideDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "acquisition/XrayManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/RecordKeys.h"
#include "model/annotations/AnnotLines.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {
namespace {

QString LangText(int Id) { return QString::fromStdString(GetLangStr(Id)); }
QString TextColon(int Id) { return QString::fromStdString(GetLangStrColon(Id)); }

// Sets the object name and returns the widget with its own type, so that creation, naming and
// assignment fit in one expression.
template <class W>
W* Named(W* Widget, const char* Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// The form's stored placement, kept by the settings manager where the program has one.
void LoadPlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(Form, 2, 2);
}
void SavePlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(Form);
}

// The modality words of the 2D import, in the order they are stored.
const char* const kModalityWords[] = {"Intra", "Pan", "Ceph", "Scout"};

constexpr const char* kTomoSettingsName = "annotation";
constexpr const char* kTomoStepSizeKey = "TomoStepSize";

// Null when there is no settings manager, so callers test the pointer and fall back to their
// defaults. The caller owns the returned object.
std::unique_ptr<TCustomIniFile> OpenAnnotationSettings()
{
    return ObSettingsMgr ? ObSettingsMgr->OpenDbIni(kTomoSettingsName, GROUP_OBINI_DEFUSER) : nullptr;
}

// The reference form constructed last, or null. Not an owner: the form enters itself at the end of
// its constructor and removes itself in its destructor.
Taddtomorefform* activeTomoRef = nullptr;

}  // namespace

// ---- automatic 2D import settings ----

TAuto2DImportSettings ReadAuto2DImportSettings(const TCustomIniFile& Ini, const std::string& Section)
{
    // An empty section means there is nowhere to read from, and the defaults of the structure are
    // returned untouched.
    TAuto2DImportSettings settings;
    if (Section.empty()) return settings;
    // The interval is stored in milliseconds, while the dialog shows and takes seconds.
    settings.IntervalMs = Ini.ReadInteger(Section, "Auto2DImportScanInterval", 5000);
    settings.Modalities = Ini.ReadString(Section, "Auto2DImportSpecificModalities", "");
    settings.AllModalities = Ini.ReadBool(Section, "Auto2DImportAllModalities", true);
    return settings;
}

void WriteAuto2DImportSettings(TCustomIniFile& Ini, const std::string& Section, const TAuto2DImportSettings& Settings)
{
    // Counterpart of the test in the reading function: without a section nothing is written.
    if (Section.empty()) return;
    Ini.WriteInteger(Section, "Auto2DImportScanInterval", Settings.IntervalMs);
    Ini.WriteString(Section, "Auto2DImportSpecificModalities", Settings.Modalities);
    Ini.WriteBool(Section, "Auto2DImportAllModalities", Settings.AllModalities);
}

TAuto2DImportCfgDlg::TAuto2DImportCfgDlg(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("Auto2DImportCfgDlg");
    setWindowTitle(LangText(1429));
    IntervalEdit = Named(new QLineEdit(this), "IntervalEdit");
    auto* modalities = Named(new QGroupBox("Modalities", this), "ModalitiesGroup");
    // Both radio buttons have the group box as parent, which makes them exclude each other without
    // a button group.
    AllRb = Named(new QRadioButton(LangText(317), modalities), "AllRb");
    SpecificRb = Named(new QRadioButton(TextColon(1708), modalities), "SpecificRb");
    IntraCk = Named(new QCheckBox(LangText(1188), modalities), "IntraCk");
    PanCk = Named(new QCheckBox(LangText(622), modalities), "PanCk");
    CephCk = Named(new QCheckBox(LangText(623), modalities), "CephCk");
    ScoutCk = Named(new QCheckBox("Scout", modalities), "ScoutCk");
    auto* boxes = new QVBoxLayout(modalities);
    boxes->addWidget(AllRb);
    boxes->addWidget(SpecificRb);
    for (QCheckBox* box : {IntraCk, PanCk, CephCk, ScoutCk}) {
        auto* indented = new QHBoxLayout;
        indented->addSpacing(20);
        indented->addWidget(box);
        boxes->addLayout(indented);
    }
    auto* interval = new QHBoxLayout;
    interval->addWidget(new QLabel("Scan interval:", this));
    interval->addWidget(IntervalEdit);
    interval->addWidget(new QLabel("s", this));
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = Named(buttons->addButton(LangText(118), QDialogButtonBox::AcceptRole), "OkBtn");
    CancelBtn = Named(buttons->addButton(LangText(119), QDialogButtonBox::RejectRole), "CancelBtn");
    OkBtn->setDefault(true);
    // The button box is routed to the overridden accept(), which may refuse to close the dialog
    // when the interval is not a number.
    connect(buttons, &QDialogButtonBox::accepted, this, &TAuto2DImportCfgDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TAuto2DImportCfgDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(interval);
    layout->addWidget(modalities);
    layout->addWidget(buttons);
    // Comes last, when all widgets and the layout exist, so the restored size applies to the
    // finished dialog.
    LoadPlacement(this);
}

TAuto2DImportCfgDlg::~TAuto2DImportCfgDlg() { SavePlacement(this); }

bool TAuto2DImportCfgDlg::Execute(TCustomIniFile& Ini, const std::string& Section)
{
    // Only the address is kept, and accept() writes through it while exec() runs, so Ini must
    // outlive the call. Both fields must be set before Fill(), which reads through them.
    ini_ = &Ini;
    section_ = Section;
    Fill();
    return exec() == QDialog::Accepted;
}

void TAuto2DImportCfgDlg::Fill()
{
    // Reads the settings afresh at each Execute, so edits cancelled earlier do not reappear.
    const TAuto2DImportSettings settings = ReadAuto2DImportSettings(*ini_, section_);
    // Integer division: 5000 ms shows as 5, and 2500 ms shows as 2.
    IntervalEdit->setText(QString::number(settings.IntervalMs / 1000));
    (settings.AllModalities ? AllRb : SpecificRb)->setChecked(true);
    // A box is checked when its word occurs anywhere in the list, in any letter case.
    const std::string stored = AnsiUpperCase(settings.Modalities);
    // The order must match kModalityWords, because one index picks both the word and its box. The
    // same holds for the array in accept().
    QCheckBox* const boxes[] = {IntraCk, PanCk, CephCk, ScoutCk};
    for (size_t i = 0; i < std::size(kModalityWords); ++i)
        boxes[i]->setChecked(stored.find(AnsiUpperCase(kModalityWords[i])) != std::string::npos);
}

// Collects the widgets into a settings object and writes it only after the interval has parsed, so
// bad input changes nothing in the ini.
void TAuto2DImportCfgDlg::accept()
{
    TAuto2DImportSettings settings;
    try {
        // StrToInt raises on text that is not a whole number; the message is shown and the dialog
        // stays open for a correction. An entry of 5 is stored as 5000.
        settings.IntervalMs = StrToInt(IntervalEdit->text().toStdString()) * 1000;
    } catch (const Exception& e) {
        ShowErrorMsg(e.Message);
        return;
    }
    // Written also when all modalities are chosen, so that the boxes keep their state.
    const QCheckBox* const boxes[] = {IntraCk, PanCk, CephCk, ScoutCk};
    for (size_t i = 0; i < std::size(kModalityWords); ++i) {
        if (!boxes[i]->isChecked()) continue;
        // The separator goes in front of every word but the first: Pan and Scout checked give
        // "Pan;Scout".
        if (!settings.Modalities.empty()) settings.Modalities += ";";
        settings.Modalities += kModalityWords[i];
    }
    settings.AllModalities = AllRb->isChecked();
    // Null unless Execute() has run, since only Execute() supplies the ini.
    if (ini_ != nullptr) WriteAuto2DImportSettings(*ini_, section_, settings);
    QDialog::accept();
}

// ---- slice codes ----

const std::vector<std::string>& TomoCodeNames()
{
    // Built once on first use and then shared, so the returned reference stays valid. Ten numbers
    // with four letters each plus "11a" make 41 entries, from index 0 "1a" to index 40 "11a".
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int number = 1; number <= 10; ++number)
            for (char letter : {'a', 'b', 'c', 'd'}) list.push_back(std::to_string(number) + letter);
        list.emplace_back("11a");
        return list;
    }();
    return names;
}

// Codes count four to a number, and the list starts at number 1, hence the offset of 4. Entry 0
// "1a" is code 4, entry 6 "2c" is code 10 and entry 40 "11a" is code 44. The order of
// TomoCodeNames() must not change without this formula.
int32_t TomoCodeOfEntry(int Index) { return Index + 4; }

// Inverse of the numbering above: code 10 gives 10 / 4 = 2 and 10 % 4 = 2, thus "2c". Expects a
// code that is not negative, as the remainder would otherwise fall below 'a'.
std::string TomoCodeText(int32_t Code)
{
    return std::to_string(Code / 4) + static_cast<char>('a' + Code % 4);
}

// ---- rotate-and-save palette ----

TInformRotMirSaveForm::TInformRotMirSaveForm(QWidget* Owner, const QPoint& Point)
    : QDialog(Owner, Qt::Tool)
{
    setObjectName("InformRotMirSaveForm");
    setWindowTitle(LangText(1589));
    RotMirToolBar = Named(new QToolBar(this), "RotMirToolBar");
    RotMirToolBar->setIconSize(QSize(20, 20));
    // One row for each tool button. Button is a reference to the form's own pointer field, so the
    // loop below fills the fields through the table; Event names the handler field to call.
    struct TButton {
        QToolButton*& Button;
        const char* Name;
        int Hint;
        const char* Icon;
        TEvent TInformRotMirSaveForm::*Event;
    } const buttons[] = {
        {Rot180Btn, "Rot180Btn", 81, "object-rotate-right", &TInformRotMirSaveForm::OnRot180},
        {Rot90Btn, "Rot90Btn", 126, "object-rotate-left", &TInformRotMirSaveForm::OnRot90},
        {Rot270Btn, "Rot270Btn", 874, "object-rotate-right", &TInformRotMirSaveForm::OnRot270},
        {MirXBtn, "MirXBtn", 207, "object-flip-horizontal", &TInformRotMirSaveForm::OnMirrorX},
        {MirYBtn, "MirYBtn", 208, "object-flip-vertical", &TInformRotMirSaveForm::OnMirrorY},
    };
    for (const TButton& b : buttons) {
        b.Button = Named(new QToolButton(RotMirToolBar), b.Name);
        b.Button->setIcon(QIcon::fromTheme(b.Icon));
        b.Button->setToolTip(LangText(b.Hint));
        RotMirToolBar->addWidget(b.Button);
        // The palette stays open: several operations may follow each other.
        connect(b.Button, &QToolButton::clicked, this, [this, event = b.Event] {
            // The handler field is looked up at the click, not at construction, so it can be
            // assigned after the palette is created. An unset handler makes the button do nothing.
            // The member pointer is captured by value because the table is gone by then.
            if (this->*event) (this->*event)(*this);
        });
    }
    SaveBtn = Named(new QPushButton(QIcon::fromTheme("document-save"), LangText(964), this), "SaveBtn");
    SaveBtn->setDefault(true);
    // Unlike the tool buttons, Save closes the palette, and it does so even when no handler is
    // set.
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        if (OnSave) OnSave(*this);
        accept();
    });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(SaveBtn);
    layout->addWidget(RotMirToolBar);
    // Lays the widgets out now; the geometry of the Save button read below would not be settled
    // before that.
    adjustSize();
    // The Save button left of the drop point, at its height, below the small caption.
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QRect save = SaveBtn->geometry();
    // With the point at (500, 300), a button at left 10, top 10, 80 wide and 30 high, and a
    // caption of 20, the palette moves to (380, 255). The button's right edge is then at 470, 30
    // pixels left of the point, and its middle is at height 300.
    move(Point.x() - save.left() - save.width() - 30, Point.y() - save.top() - save.height() / 2 - caption);
}

// ---- image selection ----

Tselectimageform::Tselectimageform(QWidget* Owner, std::vector<TPhotoData*> Images)
    : QDialog(Owner), images_(std::move(Images))
{
    setObjectName("selectimageform");
    setWindowTitle(LangText(844));
    allimgtypesck = Named(new QCheckBox(LangText(845), this), "allimgtypesck");
    selphotolistbox = Named(new TO3PhotoListBox(this), "selphotolistbox");
    selphotolistbox->SetSorted(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(allimgtypesck);
    layout->addWidget(selphotolistbox, 1);
    setMinimumWidth(120);
    // Reacts to clicked, which only the user causes; setting the box from code would not refill
    // the list.
    connect(allimgtypesck, &QCheckBox::clicked, this, [this] { Refill(); });
    // Opening an entry in the list counts as confirming it; the index is not needed because
    // SelectedImage() asks the list.
    selphotolistbox->OnOpen = [this](int) { accept(); };
    LoadPlacement(this);
}

Tselectimageform::~Tselectimageform() { SavePlacement(this); }

// Fills the list on each showing, so the constructor leaves it empty.
void Tselectimageform::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    Refill();
}

void Tselectimageform::keyPressEvent(QKeyEvent* Event)
{
    // Return and the keypad's Enter confirm directly, as the dialog has no OK button. This also
    // works with nothing selected, and SelectedImage() is then null.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Rebuilds the list from images_, whose records are only pointed to and must outlive the dialog.
void Tselectimageform::Refill()
{
    selphotolistbox->Clear();
    const bool all = allimgtypesck->isChecked();
    for (TPhotoData* image : images_) {
        const int32_t pocket = image->PocketIndex;
        // Unchecked, only pockets 21000 to 21999 are listed; checked, every pocket from 0 up is. A
        // negative pocket is left out in both cases.
        if (all ? pocket >= 0 : (pocket >= 21000 && pocket <= 21999)) selphotolistbox->AddItem(image);
    }
    selphotolistbox->setFocus();
}

// Asks the live list widget, so it has to be called while the dialog still exists. Null when no
// entry is selected.
TPhotoData* Tselectimageform::SelectedImage() const
{
    const int index = selphotolistbox->ItemIndex();
    return index < 0 ? nullptr : selphotolistbox->GetItem(index);
}

// ---- tomography reference ----

Taddtomorefform::Taddtomorefform(QWidget* Owner, std::vector<TPhotoData*> Images, TXrayManager* Manager)
    : QDialog(Owner), images_(std::move(Images)), manager_(Manager)
{
    setObjectName("addtomorefform");
    setWindowTitle(LangText(842));
    tomocodecb = Named(new QComboBox(this), "tomocodecb");
    for (const std::string& name : TomoCodeNames()) tomocodecb->addItem(QString::fromStdString(name));
    tomocodecb->setMaxVisibleItems(30);
    stepsizeedit = Named(new QLineEdit(this), "stepsizeedit");
    stepsizeud = Named(new QSpinBox(this), "stepsizeud");
    stepsizeud->setRange(0, 10);
    // The edit shows the up-down's position; what the user types there is the step size.
    connect(stepsizeud, &QSpinBox::valueChanged, stepsizeedit,
            [this](int Value) { stepsizeedit->setText(QString::number(Value)); });
    // The fallback both without a settings object and without a stored value.
    int32_t step = 4;
    if (const std::unique_ptr<TCustomIniFile> ini = OpenAnnotationSettings())
        step = ini->ReadInteger("Xray", kTomoStepSizeKey, 4);
    // The spin box clamps to its range, so a stored 15 becomes 10.
    stepsizeud->setValue(step);
    // Set explicitly because valueChanged is not sent when the value stays the same: a stored 0
    // equals the initial value and would leave the edit empty.
    stepsizeedit->setText(QString::number(stepsizeud->value()));
    photoidedit = Named(new QLineEdit(this), "photoidedit");
    photoidedit->setReadOnly(true);
    selectimagebtn = Named(new QPushButton("...", this), "selectimagebtn");
    acquirebtn = Named(new QPushButton(LangText(843), this), "acquirebtn");
    // AcquireClick() uses the manager without a test, so this button must stay disabled when there
    // is none.
    acquirebtn->setEnabled(manager_ != nullptr);
    okbtn = Named(new QPushButton(LangText(118), this), "okbtn");
    okbtn->setDefault(true);
    cancelbtn = Named(new QPushButton(LangText(119), this), "cancelbtn");
    HelpBtn = Named(new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this), "HelpBtn");
    HelpBtn->setEnabled(false);  // the program has no help pages to show

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(TextColon(839), this), 0, 0);
    grid->addWidget(tomocodecb, 0, 1, 1, 2);
    grid->addWidget(new QLabel(TextColon(840), this), 1, 0);
    grid->addWidget(stepsizeedit, 1, 1);
    grid->addWidget(stepsizeud, 1, 2);
    grid->addWidget(new QLabel(TextColon(841), this), 2, 0);
    grid->addWidget(photoidedit, 2, 1);
    grid->addWidget(selectimagebtn, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(acquirebtn);
    buttons->addStretch(1);
    for (QPushButton* button : {okbtn, cancelbtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(selectimagebtn, &QPushButton::clicked, this, &Taddtomorefform::SelectImageClick);
    connect(acquirebtn, &QPushButton::clicked, this, &Taddtomorefform::AcquireClick);
    connect(okbtn, &QPushButton::clicked, this, &Taddtomorefform::accept);
    connect(cancelbtn, &QPushButton::clicked, this, &Taddtomorefform::reject);
    LoadPlacement(this);
    // Makes the form reachable through Active(), once its widgets exist and SetStoredImage() can
    // be called on it.
    activeTomoRef = this;
}

Taddtomorefform::~Taddtomorefform()
{
    // A form constructed later may have taken the place already, and its entry must not be cleared
    // by this one.
    if (activeTomoRef == this) activeTomoRef = nullptr;
    SavePlacement(this);
}

Taddtomorefform* Taddtomorefform::Active() { return activeTomoRef; }

// Keeps the id as a number and shows it as a key; an id of 0 counts as no image in AcquireClick().
// The edit is read-only, so the shown key changes only from code.
void Taddtomorefform::SetStoredImage(int32_t ImageID)
{
    imageId_ = ImageID;
    photoidedit->setText(QString::fromStdString(IntToIdKey(ImageID)));
}

void Taddtomorefform::SelectImageClick()
{
    Tselectimageform select(this, images_);
    if (select.exec() != QDialog::Accepted) return;
    // A picker confirmed without a selection leaves the earlier image reference as it was.
    if (TPhotoData* image = select.SelectedImage()) SetStoredImage(IdKeyToInt(image->ImageId));
}

void Taddtomorefform::AcquireClick()
{
    manager_->ShowInputForm(TInputFormMx::omFromTomoReference, -1, "TOMO");
    // Checked once ShowInputForm returns: with an image id present the form confirms itself, which
    // saves the step size and builds the result just as the OK button does.
    if (imageId_ != 0) accept();
}

// Saves the step size for the next form, builds the result and only then closes, so the result is
// ready when exec() returns. Cancelling skips all of this.
void Taddtomorefform::accept()
{
    if (const std::unique_ptr<TCustomIniFile> ini = OpenAnnotationSettings()) {
        // The settings take the whole number of the spin box, while the result below takes the
        // text of the edit. The link between them runs one way, so typing in the edit does not
        // move the spin box.
        ini->WriteInteger("Xray", kTomoStepSizeKey, stepsizeud->value());
        ini->UpdateFile();
    }
    result_ = std::make_unique<TTomoRef>();
    result_->TomoCode = TomoCodeOfEntry(tomocodecb->currentIndex());
    // 1.7e308 is the default handed to the conversion for text that is no number.
    result_->StepSize = StrToFloatCommaDef(stepsizeedit->text().toStdString(), 1.7e308);
    // The key is cut to the length the reference allows for it.
    result_->PhotoID = IntToIdKey(imageId_).substr(0, TTomoRef::PhotoIdCapacity);
    QDialog::accept();
}

// Hands the result over to the caller; null when the form was not accepted, and null again on a
// second call.
std::unique_ptr<TTomoRef> Taddtomorefform::TakeResult() { return std::move(result_); }

}  // namespace orbenta
