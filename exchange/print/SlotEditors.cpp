/*
 * Shows a modal dialog for one print slot and writes the user's changes into that slot.
 * RunSlotEditor picks the dialog by slot type and publishes the slot in a file-wide pointer for as
 * long as the dialog runs. Showing the dialog calls FormShow to fill the controls, and OK calls
 * OkBtnClick to store them and marks the slot modified; Cancel leaves the slot untouched.
 * Constructors add their rows from top to bottom and finish with FinishLayout, which puts the
 * buttons underneath. One pointer serves all dialogs, so one slot can be edited at a time.
 */
#include "exchange/print/SlotEditors.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/print/PrinterProfile.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"

namespace orbenta {

namespace {

// Set while RunSlotEditor's dialog runs and null otherwise. It does not own the slot, which must
// outlive the dialog.
TPrintProfSlot* EditedSlot = nullptr;

QString EditorText(const std::string& Text) { return QString::fromStdString(Text); }

// Turns the font's style into flag bits; a bold italic font gives both bits, a regular one 0.
int32_t SlotFontFlags(const QFont& Font)
{
    return (Font.bold() ? PrintSlotFlag::Bold : 0) | (Font.italic() ? PrintSlotFlag::Italic : 0);
}

}  // namespace

// Null when no slot editor is open, so callers have to test the result.
TPrintProfSlot* CurrentEditedSlot() { return EditedSlot; }

// Returns true when the user confirmed with OK, and false after a cancel or for a slot type
// without an editor. The changes are already in the slot on return.
bool RunSlotEditor(QWidget* Owner, TPrintProfSlot& Slot)
{
    std::unique_ptr<TEditPProfForm> form;
    switch (Slot.SlotType) {
        case pstLabel: form = std::make_unique<TEditPProfLabelForm>(Owner); break;
        case pstLogo: form = std::make_unique<TEditPProfLogoForm>(Owner); break;
        case pstPrintDate: form = std::make_unique<TEditPProfPDateForm>(Owner); break;
        case pstDentistData: form = std::make_unique<TEditPProfdDataForm>(Owner); break;
        case pstPatientData: form = std::make_unique<TEditPProfPDataForm>(Owner); break;
        case pstImage: form = std::make_unique<TEditPProfImageForm>(Owner); break;
        case pstMemo: form = std::make_unique<TEditPProfMemoForm>(Owner); break;
        default: return false;
    }
    // Must be set before exec, because the show event reads it to fill the controls.
    EditedSlot = &Slot;
    const bool confirmed = form->exec() == QDialog::Accepted;
    EditedSlot = nullptr;
    return confirmed;
}

// ---- TEditPProfForm ----

TEditPProfForm::TEditPProfForm(QWidget* Owner, const char* Name, int32_t WindowTextId) : QDialog(Owner)
{
    setObjectName(Name);
    setWindowTitle(EditorText(GetLangStr(WindowTextId)));
    body_ = new QVBoxLayout(this);
    // The buttons are created here but enter the layout in FinishLayout, so they end up below the
    // rows that derived dialogs add in between.
    okBtn_ = new QPushButton(QIcon::fromTheme("dialog-ok"), EditorText(GetLangStr(118)), this);
    okBtn_->setObjectName("OkBtn");
    okBtn_->setDefault(true);
    cancelBtn_ = new QPushButton(QIcon::fromTheme("dialog-cancel"), EditorText(GetLangStr(119)), this);
    cancelBtn_->setObjectName("CancelBtn");
    // The controls are written back before accept closes the dialog, so exec returns with the slot
    // up to date.
    connect(okBtn_, &QPushButton::clicked, this, [this] {
        if (EditedSlot != nullptr) {
            OkBtnClick(*EditedSlot);
            EditedSlot->Modified = true;
        }
        accept();
    });
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
}

TEditPProfForm::~TEditPProfForm()
{
    // Runs after OK and Cancel alike, so the window's placement is kept in both cases. The
    // settings manager may not exist.
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

// Adds the caption row. Dialogs that do not call this leave captionEdit_ null, and FormShow and
// OkBtnClick then do not touch Caption.
QLineEdit* TEditPProfForm::AddCaptionEdit(const std::string& Label)
{
    auto* label = new QLabel(EditorText(Label), this);
    label->setObjectName("CaptionLabel");
    captionEdit_ = new QLineEdit(this);
    captionEdit_->setObjectName("CaptionEdit");
    captionEdit_->setMaxLength(200);
    label->setBuddy(captionEdit_);
    body_->addWidget(label);
    body_->addWidget(captionEdit_);
    return captionEdit_;
}

// Ties a check box to a flag bit. The list filled here drives both loading and storing, so a new
// flag needs no further code in the dialog. The box goes into flagsGroup_ while that is set, which
// must then already have a layout, and otherwise straight into the body.
QCheckBox* TEditPProfForm::AddFlagBox(const char* Name, const std::string& Text, int32_t Bit)
{
    auto* box = new QCheckBox(EditorText(Text), this);
    box->setObjectName(Name);
    if (flagsGroup_ != nullptr) {
        flagsGroup_->layout()->addWidget(box);
    } else {
        body_->addWidget(box);
    }
    flagBoxes_.push_back({box, Bit});
    return box;
}

// Has to be the constructor's last step: rows added later would land beneath the buttons, and the
// stored placement is loaded once the controls exist.
void TEditPProfForm::FinishLayout()
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    body_->addStretch();
    body_->addLayout(buttons);
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

void TEditPProfForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (EditedSlot != nullptr) FormShow(*EditedSlot);
}

// Fills the shared controls. Dialogs with controls of their own, apart from the logo's, call this
// first and then add theirs.
void TEditPProfForm::FormShow(TPrintProfSlot& Slot)
{
    if (captionEdit_ != nullptr) captionEdit_->setText(EditorText(Slot.Caption));
    for (const TFlagBox& flag : flagBoxes_) flag.Box->setChecked((Slot.Flags & flag.Bit) != 0);
}

void TEditPProfForm::OkBtnClick(TPrintProfSlot& Slot)
{
    if (captionEdit_ != nullptr) Slot.Caption = captionEdit_->text().toStdString();
    // SlotIndex is cleared here, and the font dialogs store their size in it afterwards.
    Slot.SlotIndex = 0;
    // Flags is replaced, not merged, so a bit that has no check box in this dialog is lost unless
    // a derived class adds it again.
    Slot.Flags = CheckedFlags();
}

// Combines the bits of the checked boxes; with no box checked, or none added, the result is 0.
int32_t TEditPProfForm::CheckedFlags() const
{
    int32_t flags = 0;
    for (const TFlagBox& flag : flagBoxes_)
        if (flag.Box->isChecked()) flags |= flag.Bit;
    return flags;
}

// ---- the font dialogs ----

TFontSlotForm::TFontSlotForm(QWidget* Owner, const char* Name, int32_t WindowTextId)
    : TEditPProfForm(Owner, Name, WindowTextId)
{
    setFontBtn_ = new QPushButton(QIcon::fromTheme("preferences-desktop-font"), EditorText(GetLangStr(1050) + "..."),
                                  this);
    setFontBtn_->setObjectName("SetFontBtn");
    connect(setFontBtn_, &QPushButton::clicked, this, [this] { SetFontBtnClick(); });
}

// Starts from the slot's stored font, so pressing OK without opening the font dialog keeps it.
void TFontSlotForm::FormShow(TPrintProfSlot& Slot)
{
    TEditPProfForm::FormShow(Slot);
    font_ = SlotFontOf(Slot);
}

void TFontSlotForm::OkBtnClick(TPrintProfSlot& Slot)
{
    // The base call has to come first: it sets SlotIndex to 0 and rebuilds Flags from the check
    // boxes, which would wipe out the size and style stored below.
    TEditPProfForm::OkBtnClick(Slot);
    Slot.SlotIndex = font_.pointSize();
    Slot.Parameter1 = font_.family().toStdString();
    // Bold and italic have no check boxes and come from the chosen font. The other bits, such as
    // the white edge, stay as the boxes set them.
    Slot.Flags = (Slot.Flags & ~(PrintSlotFlag::Bold | PrintSlotFlag::Italic)) | SlotFontFlags(font_);
}

void TFontSlotForm::SetFontBtnClick()
{
    QFontDialog dialog(font_, this);
    dialog.setObjectName("FontDialog");
    dialog.setOption(QFontDialog::ScalableFonts);
    // The choice is held in font_ and reaches the slot when the editor itself is confirmed.
    // Cancelling the font dialog keeps the earlier font.
    if (dialog.exec() == QDialog::Accepted) font_ = dialog.selectedFont();
}

TEditPProfLabelForm::TEditPProfLabelForm(QWidget* Owner) : TFontSlotForm(Owner, "EditPProfLabelForm", 1023)
{
    AddCaptionEdit(GetLangStr(1033));
    body_->addWidget(SetFontBtn());
    AddFlagBox("TextWhiteEdgeCk", GetLangStr(1178), PrintSlotFlag::WhiteEdge);
    FinishLayout();
}

void TEditPProfLabelForm::OkBtnClick(TPrintProfSlot& Slot)
{
    TFontSlotForm::OkBtnClick(Slot);
    // A label's text is its caption alone, so nothing may remain in Parameter2.
    Slot.Parameter2.clear();
}

// Has no caption row; the text box supplies Caption and Parameter2 instead.
TEditPProfMemoForm::TEditPProfMemoForm(QWidget* Owner) : TFontSlotForm(Owner, "EditPProfMemoForm", 1453)
{
    auto* label = new QLabel(EditorText(GetLangStrColon(1452)), this);
    textMemo_ = new QPlainTextEdit(this);
    textMemo_->setObjectName("TextMemo");
    label->setBuddy(textMemo_);
    body_->addWidget(label);
    body_->addWidget(textMemo_);
    body_->addWidget(SetFontBtn());
    FinishLayout();
}

void TEditPProfMemoForm::FormShow(TPrintProfSlot& Slot)
{
    TFontSlotForm::FormShow(Slot);
    // Joins the two stored parts just as the printing code does, so the user sees the text that
    // will be printed.
    textMemo_->setPlainText(EditorText(Slot.Caption + Slot.Parameter2));
    textMemo_->setFont(font_);
}

void TEditPProfMemoForm::OkBtnClick(TPrintProfSlot& Slot)
{
    TFontSlotForm::OkBtnClick(Slot);
    // The base classes leave Caption alone here, as this dialog has no caption edit. The split
    // must lose nothing and add no separator, because the parts are later joined as they are.
    std::tie(Slot.Caption, Slot.Parameter2) = SplitMemoText(textMemo_->toPlainText().toStdString());
}

void TEditPProfMemoForm::SetFontBtnClick()
{
    TFontSlotForm::SetFontBtnClick();
    // Shows the text in the chosen font at once; after a cancelled font dialog font_ is unchanged
    // and so is the box.
    textMemo_->setFont(font_);
}

// ---- Logo ----

TEditPProfLogoForm::TEditPProfLogoForm(QWidget* Owner) : TEditPProfForm(Owner, "EditPProfLogoForm", 1019)
{
    auto* label = new QLabel(EditorText(GetLangStr(1034)), this);
    bitmapFnEdit_ = new QLineEdit(this);
    bitmapFnEdit_->setObjectName("BitmapFnEdit");
    label->setBuddy(bitmapFnEdit_);
    auto* browse = new QPushButton(QIcon::fromTheme("document-open"), "...", this);
    browse->setObjectName("BitmapFnBtn");
    connect(browse, &QPushButton::clicked, this, [this] { BitmapFnBtnClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(bitmapFnEdit_);
    row->addWidget(browse);
    body_->addWidget(label);
    body_->addLayout(row);
    FinishLayout();
}

// Does not call the base, since this dialog has neither a caption edit nor flag boxes. Caption
// holds the picture's path.
void TEditPProfLogoForm::FormShow(TPrintProfSlot& Slot) { bitmapFnEdit_->setText(EditorText(Slot.Caption)); }

// Stores the path and clears the other fields, since painting a logo uses nothing but Caption.
void TEditPProfLogoForm::OkBtnClick(TPrintProfSlot& Slot)
{
    Slot.Caption = bitmapFnEdit_->text().toStdString();
    Slot.Parameter1.clear();
    Slot.Parameter2.clear();
    Slot.Flags = 0;
    Slot.SlotIndex = 0;
}

void TEditPProfLogoForm::BitmapFnBtnClick()
{
    // The file dialog opens in the current picture's folder with that file preselected, if a path
    // has been entered.
    const QFileInfo current(bitmapFnEdit_->text());
    QFileDialog dialog(this, QString(), current.absolutePath());
    dialog.setObjectName("OpenDialog");
    dialog.setDefaultSuffix("bmp");
    dialog.setNameFilter("Image files (*.jpg *.bmp *.png)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!bitmapFnEdit_->text().isEmpty()) dialog.selectFile(current.fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        bitmapFnEdit_->setText(dialog.selectedFiles().front());
}

// ---- the flag dialogs ----

TEditPProfPDateForm::TEditPProfPDateForm(QWidget* Owner) : TEditPProfForm(Owner, "EditPProfPDateForm", 1022)
{
    AddCaptionEdit(GetLangStr(1033));
    AddFlagBox("DateSeperateCk", GetLangStr(1051), PrintSlotFlag::DateOnOwnLine);
    AddFlagBox("TextWhiteEdgeCk", GetLangStr(1178), PrintSlotFlag::WhiteEdge);
    FinishLayout();
}

TEditPProfdDataForm::TEditPProfdDataForm(QWidget* Owner) : TEditPProfForm(Owner, "EditPProfdDataForm", 1021)
{
    AddCaptionEdit(GetLangStr(1033));
    flagsGroup_ = new QGroupBox(EditorText(GetLangStrColon(1036)), this);
    flagsGroup_->setObjectName("PrintDentDataGrp");
    // The layout has to exist before the first box is added, because AddFlagBox asks the group for
    // it.
    new QVBoxLayout(flagsGroup_);
    body_->addWidget(flagsGroup_);
    AddFlagBox("PrintDescriptionCk", GetLangStr(259), PrintSlotFlag::ClinicDescription);
    AddFlagBox("PrintAddressCk", GetLangStr(268), PrintSlotFlag::ClinicAddress);
    AddFlagBox("PrintTelephoneCk", GetLangStr(160), PrintSlotFlag::ClinicTelephone);
    AddFlagBox("PrintFaxCk", GetLangStr(261), PrintSlotFlag::ClinicFax);
    AddFlagBox("PrintEmailCk", GetLangStr(262), PrintSlotFlag::ClinicEmail);
    // Ends the group, so the white-edge box goes into the body below it.
    flagsGroup_ = nullptr;
    AddFlagBox("TextWhiteEdgeCk", GetLangStr(1178), PrintSlotFlag::WhiteEdge);
    FinishLayout();
}

TEditPProfPDataForm::TEditPProfPDataForm(QWidget* Owner) : TEditPProfForm(Owner, "EditPProfPDataForm", 1020)
{
    AddCaptionEdit(GetLangStr(1033));
    // These two boxes are added before the group exists and so stand above it; they govern how the
    // block looks, the grouped ones what it contains.
    AddFlagBox("RightAlignCk", GetLangStr(1054), PrintSlotFlag::PatientAlignRight);
    AddFlagBox("TextWhiteEdgeCk", GetLangStr(1178), PrintSlotFlag::WhiteEdge);
    flagsGroup_ = new QGroupBox(EditorText(GetLangStrColon(1035)), this);
    flagsGroup_->setObjectName("PrintPatDataGrp");
    new QVBoxLayout(flagsGroup_);
    body_->addWidget(flagsGroup_);
    AddFlagBox("PrintPatIdCk", GetLangStr(161), PrintSlotFlag::PatientId);
    AddFlagBox("PrintOrderNumCk", GetLangStr(879), PrintSlotFlag::PatientOrderNumber);
    AddFlagBox("PrintPatSsnCk", GetLangStr(342), PrintSlotFlag::PatientSsn);
    AddFlagBox("PrintPatNameCk", GetLangStr(1041), PrintSlotFlag::PatientName);
    AddFlagBox("PrintBDateCk", GetLangStr(1053), PrintSlotFlag::PatientBirthDate);
    AddFlagBox("PrintGenderCk", GetLangStr(251), PrintSlotFlag::PatientGender);
    AddFlagBox("PrintAddressCk", GetLangStr(268), PrintSlotFlag::PatientAddress);
    AddFlagBox("PrintTelephoneCk", GetLangStr(160), PrintSlotFlag::PatientTelephone);
    AddFlagBox("PrintFaxCk", GetLangStr(261), PrintSlotFlag::PatientFax);
    AddFlagBox("PrintEmailCk", GetLangStr(262), PrintSlotFlag::PatientEmail);
    AddFlagBox("PrintPatNotesCk", GetLangStr(1042), PrintSlotFlag::PatientNotes);
    AddFlagBox("PrintPatDiagnoseCk", GetLangStr(1133), PrintSlotFlag::PatientDiagnose);
    // Returns the base class to adding boxes to the body.
    flagsGroup_ = nullptr;
    FinishLayout();
}

TEditPProfImageForm::TEditPProfImageForm(QWidget* Owner) : TEditPProfForm(Owner, "EditPProfImageForm", 1018)
{
    AddCaptionEdit(GetLangStr(1033));
    // Builds a labelled text row and returns its edit, for the two texts this dialog has beyond
    // the caption.
    auto edit = [this](const char* Name, int32_t LabelId) {
        auto* label = new QLabel(EditorText(GetLangStr(LabelId)), this);
        auto* line = new QLineEdit(this);
        line->setObjectName(Name);
        line->setMaxLength(200);
        label->setBuddy(line);
        body_->addWidget(label);
        body_->addWidget(line);
        return line;
    };
    // Stored in Parameter1, this is the prompt that a preview paints in the slot while it has no
    // image.
    dropPromptEdit_ = edit("DropPromptEdit", 1043);
    searchForEdit_ = edit("SearchForEdit", 1044);
    AddFlagBox("PrintHeaderCk", GetLangStr(1045), PrintSlotFlag::ImageHeader);
    AddFlagBox("PrintNotesCk", GetLangStr(1046), PrintSlotFlag::ImageNotes);
    AddFlagBox("PrintMeasurementsCk", GetLangStr(1047), PrintSlotFlag::ImageMeasurements);
    AddFlagBox("PrintGraphicsCk", GetLangStr(1048), PrintSlotFlag::ImageGraphics);
    AddFlagBox("AutoRotateImageCk", GetLangStr(1049), PrintSlotFlag::ImageAutoRotate);
    AddFlagBox("HCenterImageCk", GetLangStr(1055), PrintSlotFlag::ImageCentreH);
    AddFlagBox("VCenterImageCk", GetLangStr(1056), PrintSlotFlag::ImageCentreV);
    FinishLayout();
}

void TEditPProfImageForm::FormShow(TPrintProfSlot& Slot)
{
    TEditPProfForm::FormShow(Slot);
    dropPromptEdit_->setText(EditorText(Slot.Parameter1));
    searchForEdit_->setText(EditorText(Slot.Parameter2));
}

// Here Parameter1 and Parameter2 hold the prompt and the search text, whereas font slots keep the
// font's face in Parameter1 and memos the rest of their text in Parameter2. What the two fields
// mean therefore depends on SlotType.
void TEditPProfImageForm::OkBtnClick(TPrintProfSlot& Slot)
{
    TEditPProfForm::OkBtnClick(Slot);
    Slot.Parameter1 = dropPromptEdit_->text().toStdString();
    Slot.Parameter2 = searchForEdit_->text().toStdString();
}

}  // namespace orbenta
