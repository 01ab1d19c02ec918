/*
 * Holds the dialogs that set up particular foot pedals and the camera button, and the conversion
 * between Sirona codes and their text. The Sirona and ErgoCom dialogs work alike: Execute fills
 * the edits from the program settings, runs the dialog and writes the fields back only after OK,
 * so their preset buttons change nothing but the edits. The VistaCam dialog keeps no settings and
 * talks to the device while it is open. It reads the parameters when shown, sends them on request,
 * and on closing decides from its pending flag whether the opening values go back.
 */
#include "settings_ui/devices/PedalCommandDlgs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <charconv>
#include <tuple>
#include <utility>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/ui/DialogParts.h"
#include "model/ui/DialogSupport.h"

namespace orbenta {

namespace {

// Form has to sit in the dialog's layout before this is called, since parentWidget() is what gives
// the edit its parent. The constructors therefore call addLayout first.
QLineEdit* AddEdit(QFormLayout& Form, const char* Label, const char* Name)
{
    auto* edit = new QLineEdit(Form.parentWidget());
    edit->setObjectName(Name);
    Form.addRow(QString::fromUtf8(Label), edit);
    return edit;
}

// The stretch comes first, so buttons added later gather at the right end. Layout takes ownership
// of the row.
QHBoxLayout* ButtonRow(QVBoxLayout& Layout)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    Layout.addLayout(row);
    return row;
}

std::string Text(const QLineEdit* Edit) { return Edit->text().toStdString(); }

}  // namespace

// ---- Sirona command codes ----

std::string SironaCodeText(int32_t Code)
{
    // Code 0 is shown as an empty edit, and ParseSironaCode turns an empty edit back into 0, so an
    // unset code survives a round trip. A typed "0" reappears as empty for the same reason.
    if (Code == 0) return {};
    return std::to_string(Code > 255 ? 255 : Code);
}

// Accepts decimal or hexadecimal text with an optional sign and surrounding blanks, and answers 0
// to 255. Text that is no number gives 0, the same as an empty edit, without telling the user.
// Examples: " 129 " gives 129, "$F0" and "0xF0" give 240, "300" gives 255, "12a" gives 0.
int32_t ParseSironaCode(const std::string& Text)
{
    std::string_view rest = Text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    // The sign is taken off here because from_chars reads into an unsigned value and refuses a
    // minus. It must stand before the hexadecimal prefix: "-$5" is read as a negative number,
    // while "$-5" fails and gives 0.
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    // Needs two characters, so a lone "0" stays decimal. A leading zero does not mean octal: "010"
    // is 10. A bare "0x" leaves nothing to read and gives 0 below.
    if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    // Comparing end with the end of the text refuses trailing characters. The two limits keep to
    // the range of a signed 32-bit number: "2147483647" passes and is cut to 255, but "2147483648"
    // counts as unreadable and gives 0.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() || value > 0x80000000u ||
        (!negative && value > 0x7FFFFFFFu))
        return 0;
    // Negative numbers end at the upper limit, not at 0: "-1" gives 255. Only "-0" stays 0.
    if (negative && value != 0) return 255;
    return value > 255 ? 255 : static_cast<int32_t>(value);
}

TSironaFpCommCfgForm::TSironaFpCommCfgForm(QWidget* Owner, TProgramSettings& Settings)
    : QDialog(Owner), settings_(Settings)
{
    setObjectName("SironaFpCommCfgForm");
    setWindowTitle(QStringLiteral("Sirona footpedal configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    CameraOnEdit = AddEdit(*form, "Camera on:", "CameraOnEdit");
    CameraOffEdit = AddEdit(*form, "Camera off:", "CameraOffEdit");
    LargePedalDownEdit = AddEdit(*form, "Large pedal down:", "LargePedalDownEdit");
    LargePedalUpEdit = AddEdit(*form, "Large pedal up:", "LargePedalUpEdit");
    TopPedalDownEdit = AddEdit(*form, "Top pedal down:", "TopPedalDownEdit");
    QHBoxLayout* buttons = ButtonRow(*layout);
    DefaultBtn = DialogButton("edit-undo", LangText(139), "DefaultBtn", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    for (QPushButton* button : {DefaultBtn, OKBtn, CancelBtn}) buttons->addWidget(button);
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, when the controls and layout exist; the destructor stores the placement again.
    RestoreFormPlacement(this);
}

TSironaFpCommCfgForm::~TSironaFpCommCfgForm() { StoreFormPlacement(this); }

bool TSironaFpCommCfgForm::Execute()
{
    // One table pairs each edit with its field for both loading and storing, so the two directions
    // cannot drift apart. A new code needs one line here.
    const std::pair<QLineEdit*, int32_t TProgramSettings::*> fields[] = {
        {CameraOnEdit, &TProgramSettings::SironaCameraOnCmd},
        {CameraOffEdit, &TProgramSettings::SironaCameraOffCmd},
        {LargePedalDownEdit, &TProgramSettings::SironaLargePedalDownCmd},
        {LargePedalUpEdit, &TProgramSettings::SironaLargePedalUpCmd},
        {TopPedalDownEdit, &TProgramSettings::SironaTopPedalDownCmd},
    };
    for (const auto& [edit, field] : fields) edit->setText(QString::fromStdString(SironaCodeText(settings_.*field)));
    if (exec() != QDialog::Accepted) return false;
    for (const auto& [edit, field] : fields) settings_.*field = ParseSironaCode(Text(edit));
    return true;
}

// Fills the edits only; the settings change when OK ends Execute. The cleared edit is stored as 0.
void TSironaFpCommCfgForm::DefaultBtnClick()
{
    CameraOnEdit->setText("129");
    CameraOffEdit->setText("131");
    LargePedalDownEdit->setText("133");
    LargePedalUpEdit->clear();
    TopPedalDownEdit->setText("240");
}

// ---- ERGOcom commands ----

TKavoErgoComCfgDlg::TKavoErgoComCfgDlg(QWidget* Owner, TProgramSettings& Settings)
    : QDialog(Owner), settings_(Settings)
{
    setObjectName("KavoErgoComCfgDlg");
    setWindowTitle(QStringLiteral("Kavo ErgoCom configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    DescriptionEdit = AddEdit(*form, "Description:", "DescriptionEdit");
    CameraOnEdit = AddEdit(*form, "Camera on:", "CameraOnEdit");
    CameraOffEdit = AddEdit(*form, "Camera off:", "CameraOffEdit");
    LiveEdit = AddEdit(*form, "Live:", "LiveEdit");
    FreezeEdit = AddEdit(*form, "Freeze:", "FreezeEdit");
    SaveEdit = AddEdit(*form, "Save:", "SaveEdit");
    QHBoxLayout* buttons = ButtonRow(*layout);
    EgoCom3Btn = DialogButton("edit-undo", QStringLiteral("ErgoCom3"), "EgoCom3Btn", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    for (QPushButton* button : {EgoCom3Btn, OKBtn, CancelBtn}) buttons->addWidget(button);
    connect(EgoCom3Btn, &QPushButton::clicked, this, [this] { EgoCom3BtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    RestoreFormPlacement(this);
}

TKavoErgoComCfgDlg::~TKavoErgoComCfgDlg() { StoreFormPlacement(this); }

bool TKavoErgoComCfgDlg::Execute()
{
    const std::pair<QLineEdit*, std::string TProgramSettings::*> fields[] = {
        {DescriptionEdit, &TProgramSettings::ErgoComType},
        {CameraOnEdit, &TProgramSettings::ErgoComCameraOpenCmd},
        {CameraOffEdit, &TProgramSettings::ErgoComCameraCloseCmd},
        {LiveEdit, &TProgramSettings::ErgoComLiveCmd},
        {FreezeEdit, &TProgramSettings::ErgoComFreezeCmd},
        {SaveEdit, &TProgramSettings::ErgoComSaveCmd},
    };
    for (const auto& [edit, field] : fields) edit->setText(QString::fromStdString(settings_.*field));
    if (exec() != QDialog::Accepted) return false;
    // The texts are stored exactly as typed, with no trimming or checking, so blanks at either end
    // are kept.
    for (const auto& [edit, field] : fields) settings_.*field = Text(edit);
    return true;
}

void TKavoErgoComCfgDlg::EgoCom3BtnClick()
{
    DescriptionEdit->setText("ErgoCom 3");
    CameraOnEdit->setText("CAMERA ON");
    CameraOffEdit->setText("CAMERA OFF");
    LiveEdit->setText("GO");
    FreezeEdit->setText("STOP");
    SaveEdit->setText("SAVE ...");
}

// ---- VistaCam button parameters ----

TVistaCamPressureForm::TVistaCamPressureForm(QWidget* Owner, IVistaCamPressureDevice& Device,
                                             std::function<void()> ShowHelp)
    : QDialog(Owner), device_(Device), showHelp_(std::move(ShowHelp))
{
    setObjectName("VistaCamPressureForm");
    setWindowTitle(LangText(1642));
    auto* layout = new QVBoxLayout(this);
    EnableCameraCk = new QCheckBox(LangText(1643), this);
    EnableCameraCk->setObjectName("EnableCameraCk");
    layout->addWidget(EnableCameraCk);
    ParametersGrp = new QGroupBox(LangText(1645), this);
    ParametersGrp->setObjectName("ParametersGrp");
    auto* form = new QFormLayout(ParametersGrp);
    EnableButtonEventsCk = new QCheckBox(LangText(1644), ParametersGrp);
    EnableButtonEventsCk->setObjectName("EnableButtonEventsCk");
    form->addRow(EnableButtonEventsCk);
    // The tuples carry the addresses of the member pointers, so the loop creates each spin box and
    // assigns it to its member. All three share DelayEditChange.
    for (auto [edit, name, text, maximum] : {std::tuple{&DelayEdit, "DelayEdit", 1647, 1023},
                                            std::tuple{&SensitivityEdit, "SensitivityEdit", 1648, 1023},
                                            std::tuple{&ThresholdEdit, "ThresholdEdit", 1649, 1024}}) {
        *edit = new QSpinBox(ParametersGrp);
        (*edit)->setObjectName(name);
        (*edit)->setRange(0, maximum);
        (*edit)->setSingleStep(20);
        form->addRow(LangText(text, ":"), *edit);
        // Connected after the range is set. The handler uses UpdateBtn, which is created further
        // down, so no value may be changed before that.
        connect(*edit, &QSpinBox::valueChanged, this, [this] { DelayEditChange(); });
    }
    layout->addWidget(ParametersGrp);
    InfoLabel = new QLabel(LangText(1646), this);
    InfoLabel->setObjectName("InfoLabel");
    InfoLabel->setWordWrap(true);
    InfoLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(InfoLabel);
    QHBoxLayout* buttons = ButtonRow(*layout);
    UpdateBtn = DialogButton("document-send", LangText(1650), "UpdateBtn", this);
    UpdateBtn->setEnabled(false);
    CloseBtn = DialogButton("window-close", LangText(371), "CloseBtn", this);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-browser", LangText(29), "HelpBtn", this);
    for (QPushButton* button : {UpdateBtn, CloseBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { UpdateBtnClick(); });
    // Close and Cancel do the same: both reach done() through reject(). What is undone there
    // depends on unsent edits, not on the button chosen.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (showHelp_) showHelp_();
    });
    // Both boxes use clicked, which setChecked does not emit, so filling them from code sends
    // nothing to the device.
    connect(EnableCameraCk, &QCheckBox::clicked, this, [this] { EnableCameraCkClick(); });
    connect(EnableButtonEventsCk, &QCheckBox::clicked, this, [this] { EnableButtonEventsCkClick(); });
    RestoreFormPlacement(this);
}

TVistaCamPressureForm::~TVistaCamPressureForm() { StoreFormPlacement(this); }

// Takes the device's parameters as the state to return to. While showing_ is set, the setValue
// calls below don't count as edits by the user.
void TVistaCamPressureForm::showEvent(QShowEvent* Event)
{
    showing_ = true;
    TVistaCamPressureParams read;
    openingRead_ = device_.GetPressureParams(read);
    // After a failed read the controls show the default parameters. openingRead_ stays false,
    // which keeps done() from writing those defaults to the device as if they had been read.
    opening_ = openingRead_ ? read : TVistaCamPressureParams{};
    DelayEdit->setValue(opening_.Delay);
    SensitivityEdit->setValue(opening_.Sensitivity);
    ThresholdEdit->setValue(opening_.Threshold);
    EnableButtonEventsCk->setChecked(opening_.ButtonEvents);
    pending_ = false;
    UpdateBtn->setEnabled(false);
    showing_ = false;
    QDialog::showEvent(Event);
}

TVistaCamPressureParams TVistaCamPressureForm::Shown() const
{
    return {DelayEdit->value(), SensitivityEdit->value(), ThresholdEdit->value(), EnableButtonEventsCk->isChecked()};
}

// Sends all four values together, so a click on the button events box also sends spin box edits
// still waiting for Update. Clearing pending_ makes the sent values stay when the dialog closes.
void TVistaCamPressureForm::Send()
{
    device_.SetPressureParams(Shown());
    pending_ = false;
    UpdateBtn->setEnabled(false);
}

void TVistaCamPressureForm::DelayEditChange()
{
    if (showing_) return;
    pending_ = true;
    UpdateBtn->setEnabled(true);
}

void TVistaCamPressureForm::EnableCameraCkClick()
{
    if (!showing_) device_.SetCameraOn(EnableCameraCk->isChecked());
}

void TVistaCamPressureForm::EnableButtonEventsCkClick()
{
    if (!showing_) Send();
}

void TVistaCamPressureForm::UpdateBtnClick() { Send(); }

// With an opening delay of 100, sending 200 and closing leaves 200. Sending 200, then changing the
// box to 220 and closing without Update puts back 100, along with the other opening values.
void TVistaCamPressureForm::done(int Result)
{
    // Unsent edits take the camera back to what it held at opening (undoing what Update sent).
    if (openingRead_ && pending_) device_.SetPressureParams(opening_);
    pending_ = false;
    // The camera switched on from this dialog does not stay on after it closes.
    if (EnableCameraCk->isChecked()) device_.SetCameraOn(false);
    QDialog::done(Result);
}

}  // namespace orbenta
