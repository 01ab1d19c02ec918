/*
 * Shows and edits the image settings of a tooth position in a modal dialog, either for one tooth
 * or for a whole tooth chart at once. SetImageTooth and SetToothStatus choose the target, fill the
 * widgets through ShowTooth and run the dialog; OkBtnClick writes the widgets back through
 * StoreTooth, so cancelling changes nothing. Exactly one of tooth_ and chart_ is set while the
 * dialog runs, and OkBtnClick tells the two modes apart by it. The target is held by pointer and
 * has to outlive the dialog run.
 */
#include "viewer/tools/ToothPropDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "model/fields/ToothUtils.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/tools/ScaleFactors.h"
#include "viewer/tools/ToolTexts.h"

namespace orbenta {

namespace {

// Shared by all dialogs of this kind. While it is empty, the profile list simply has no entries.
TScannerProfileSource scannerProfileSource;

// What a factor or size that is no number is stored as.
constexpr double InvalidNumber = 1.7E308;

using tool_texts::LangText;
// A text id, or 0 with a literal text.
struct TItem {
    int32_t Text;
    const char* Literal;
};

// The order of Items matters: callers store the position in the list as the value, so inserting or
// moving an item changes the meaning of settings already stored.
QComboBox* MakeList(QWidget* Parent, const char* Name, std::initializer_list<TItem> Items)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(Name);
    for (const TItem& item : Items) list->addItem(item.Text ? LangText(item.Text) : QString(item.Literal));
    return list;
}

QSpinBox* MakeNumber(QWidget* Parent, const char* Name, int Minimum, int Maximum, int Step = 1)
{
    auto* number = new QSpinBox(Parent);
    number->setObjectName(Name);
    number->setRange(Minimum, Maximum);
    number->setSingleStep(Step);
    return number;
}

// The list's item for Value; none (-1) for a value the list does not hold, so that storing keeps it.
void ShowIndex(QComboBox* List, int Value)
{
    List->setCurrentIndex(Value >= 0 && Value < List->count() ? Value : -1);
}

template <class T>
void StoreIndex(const QComboBox* List, T& Value)
{
    if (List->currentIndex() >= 0) Value = static_cast<T>(List->currentIndex());
}

}  // namespace

// Takes effect the next time ShowTooth fills the list; a dialog that is already open keeps its
// entries.
void SetScannerProfileSource(TScannerProfileSource Source)
{
    scannerProfileSource = std::move(Source);
}

// Maps the stored pair to a position in CompressionCb. The default flag wins over the kind, and an
// unknown kind shows as item 1, the same as kind 0.
int CompressionItemOf(bool CompressionDefault, uint8_t Compression)
{
    if (CompressionDefault) return 0;
    switch (Compression) {
    case 1: return 2;  // JPEG
    case 3: return 3;  // JPEG 2000
    case 2: return 4;  // ZIP
    default: return 1;
    }
}

// Reverses CompressionItemOf: item 4 gives kind 2, which is shown as item 4 again. Item 0 sets the
// flag and resets the kind to 0, so an earlier kind is not kept under the default. An index
// outside the list, such as -1 for no selection, gives kind 0 without the flag.
void CompressionOfItem(int Item, bool& CompressionDefault, uint8_t& Compression)
{
    static constexpr uint8_t Kinds[] = {0, 0, 1, 3, 2};
    CompressionDefault = Item == 0;
    Compression = Item >= 0 && Item < 5 ? Kinds[Item] : 0;
}

TToothPropDlg::TToothPropDlg(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("ToothPropDlg");
    FormCreate();
}

TToothPropDlg::~TToothPropDlg() = default;

// Creates the widgets, lays them out, and connects the signals. It runs once, from the
// constructor; the values arrive later through ShowTooth.
void TToothPropDlg::FormCreate()
{
    setWindowTitle(LangText(275));
    LNameEdit = new QLineEdit(this);
    LNameEdit->setObjectName("LNameEdit");
    // Qt applies the limit to text set by code as well, so a longer caption would be shown cut.
    LNameEdit->setMaxLength(static_cast<int>(ToothStatusTextLimit));
    // The position is the stored number, so 270 degrees is kept as 3.
    RotationCb = MakeList(this, "RotationCb", {{277, nullptr}, {0, "90"}, {0, "180"}, {0, "270"}});
    MirrorCb = MakeList(this, "MirrorCb", {{277, nullptr}, {279, nullptr}, {280, nullptr}, {281, nullptr}});
    // The five items must stay in the order that CompressionItemOf and CompressionOfItem count in.
    CompressionCb =
        MakeList(this, "CompressionCb", {{648, nullptr}, {277, nullptr}, {642, nullptr}, {1202, nullptr}, {643, nullptr}});
    JpegFactorEdit = MakeNumber(this, "JpegFactorEdit", 0, 100, 5);
    AcquisitionCb = MakeList(this, "AcquisitionCb",
                             {{648, nullptr}, {277, nullptr}, {644, nullptr}, {645, nullptr}, {646, nullptr},
                              {647, nullptr}, {946, nullptr}, {0, "Digora PCT"}, {691, nullptr}});
    AcqSourceCb = MakeList(this, "AcqSourceCb",
                           {{648, nullptr}, {1250, nullptr}, {1249, nullptr}, {1248, nullptr}, {622, nullptr},
                            {623, nullptr}, {1251, nullptr}, {1400, nullptr}});
    // Starts empty because the profiles are asked for anew each time a tooth is shown.
    ScanProfileCb = MakeList(this, "ScanProfileCb", {});
    DefBEdit = MakeNumber(this, "DefBEdit", 0, 100);
    DefCEdit = MakeNumber(this, "DefCEdit", 0, 100);
    BrOffsetEdit = MakeNumber(this, "BrOffsetEdit", -99, 99);
    BrODefaultCk = new QCheckBox(LangText(1130), this);
    BrODefaultCk->setObjectName("BrODefaultCk");
    ScaleFactorEdit = new QLineEdit(this);
    ScaleFactorEdit->setObjectName("ScaleFactorEdit");
    ScaleFactorBtn = new QPushButton(LangText(2020) + "...", this);
    ScaleFactorBtn->setObjectName("ScaleFactorBtn");
    DefPixSzEdit = new QLineEdit(this);
    DefPixSzEdit->setObjectName("DefPixSzEdit");
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);

    auto* fields = new QFormLayout;
    fields->addRow(LangText(72) + ":", LNameEdit);
    fields->addRow(LangText(276), RotationCb);
    fields->addRow(LangText(278), MirrorCb);
    fields->addRow(LangText(640), CompressionCb);
    fields->addRow(LangText(167) + ":", JpegFactorEdit);
    fields->addRow(LangText(641), AcquisitionCb);
    fields->addRow(LangText(1252) + ":", AcqSourceCb);
    fields->addRow(LangText(895), ScanProfileCb);
    fields->addRow(LangText(194), DefBEdit);
    fields->addRow(LangText(193), DefCEdit);
    auto* offset = new QHBoxLayout;
    offset->addWidget(BrOffsetEdit);
    offset->addWidget(BrODefaultCk);
    fields->addRow(LangText(1129), offset);
    auto* scale = new QHBoxLayout;
    scale->addWidget(ScaleFactorEdit);
    scale->addWidget(ScaleFactorBtn);
    fields->addRow(LangText(939) + ":", scale);
    auto* pixel = new QHBoxLayout;
    pixel->addWidget(DefPixSzEdit);
    pixel->addWidget(new QLabel(QString::fromUtf8("µm"), this));
    fields->addRow(LangText(1754) + ":", pixel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ScaleFactorBtn, &QPushButton::clicked, this, [this] { ScaleFactorBtnClick(); });
    // The signal also fires when the program sets the value, which is why BrOffsetEditChange looks
    // at updating_.
    connect(BrOffsetEdit, &QSpinBox::valueChanged, this, [this] { BrOffsetEditChange(); });
    // QDialog emits finished for both accept and reject, so the placement is saved however the
    // dialog ends.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

void TToothPropDlg::FormClose()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// Edits one tooth and returns true only after OK. MeasuredLength is what the scale factor form
// calculates from; with 0 its button is disabled.
bool TToothPropDlg::SetImageTooth(TTooth& Tooth, double MeasuredLength)
{
    tooth_ = &Tooth;
    chart_ = nullptr;
    measuredLength_ = MeasuredLength;
    ShowTooth(Tooth);
    LNameEdit->setEnabled(true);
    ScaleFactorBtn->setEnabled(MeasuredLength != 0);
    return exec() == QDialog::Accepted;
}

// Edits all teeth of the chart's active list together, starting from the values of the first one.
// An empty list has nothing to show, so the result is false and no dialog appears.
bool TToothPropDlg::SetToothStatus(TO3ToothStatus& Chart)
{
    TToothList& list = Chart.ActiveList();
    if (list.Count() == 0) return false;
    tooth_ = nullptr;
    chart_ = &Chart;
    measuredLength_ = 0;
    ShowTooth(*list.Items(0));
    // Must follow ShowTooth, which puts the first tooth's own caption into this field. The text is
    // only a placeholder here: OkBtnClick restores each tooth's caption.
    LNameEdit->setText("Intra");
    LNameEdit->setEnabled(false);
    ScaleFactorBtn->setEnabled(false);
    return exec() == QDialog::Accepted;
}

void TToothPropDlg::ShowTooth(const TTooth& Tooth)
{
    const TToothStatusRec& rec = Tooth.Status;
    // Marks the changes below as the program's own, so that filling the offset does not count as
    // an edit by the user.
    updating_ = true;
    LNameEdit->setText(Q(Tooth.Caption));
    ShowIndex(RotationCb, rec.Rotation);
    ShowIndex(MirrorCb, rec.Mirror);
    CompressionCb->setCurrentIndex(CompressionItemOf(rec.CompressionDefault, rec.Compression));
    // A spin box limits what it is given to its range, so a stored quality of 120 would show as
    // 100 and be stored as 100 on OK. The lists differ: a value they lack is left alone.
    JpegFactorEdit->setValue(rec.JpegQuality);
    ShowIndex(AcquisitionCb, rec.AcquisitionMode);
    ShowIndex(AcqSourceCb, rec.AcquisitionSource);
    ScanProfileCb->clear();
    if (scannerProfileSource)
        for (const std::string& name : scannerProfileSource()) ScanProfileCb->addItem(Q(name));
    // MatchFixedString ignores case, so a profile is found despite different capitals, and OK then
    // stores the spelling of the list. An unknown name gives -1 and no selection.
    ScanProfileCb->setCurrentIndex(ScanProfileCb->findText(Q(rec.ScannerProfile), Qt::MatchFixedString));
    DefBEdit->setValue(rec.Brightness);
    DefCEdit->setValue(rec.Contrast);
    BrOffsetEdit->setValue(rec.BrightnessOffset);
    BrODefaultCk->setChecked(rec.BrightnessOffsetDefault);
    ScaleFactorEdit->setText(Q(LocaleFactorText(rec.ScaleFactor)));
    // Size 0 stands for none given and shows as an empty field; StoreTooth turns the empty field
    // back into 0.
    DefPixSzEdit->setText(rec.DefaultPixelSize == 0 ? QString() : Q(LocaleFactorText(rec.DefaultPixelSize)));
    updating_ = false;
}

// Writes all fields into the tooth, the caption included, which is why the chart mode has to save
// the captions around this call.
void TToothPropDlg::StoreTooth(TTooth& Tooth)
{
    TToothStatusRec& rec = Tooth.Status;
    Tooth.Caption = LNameEdit->text().toStdString();
    StoreIndex(RotationCb, rec.Rotation);
    StoreIndex(MirrorCb, rec.Mirror);
    CompressionOfItem(CompressionCb->currentIndex(), rec.CompressionDefault, rec.Compression);
    rec.JpegQuality = JpegFactorEdit->value();
    StoreIndex(AcquisitionCb, rec.AcquisitionMode);
    StoreIndex(AcqSourceCb, rec.AcquisitionSource);
    // A profile that is not installed here shows no selection and stays as it was.
    if (ScanProfileCb->currentIndex() >= 0) rec.ScannerProfile = ScanProfileCb->currentText().toStdString();
    rec.Brightness = DefBEdit->value();
    rec.Contrast = DefCEdit->value();
    rec.BrightnessOffset = BrOffsetEdit->value();
    rec.BrightnessOffsetDefault = BrODefaultCk->isChecked();
    rec.ScaleFactor = StrToFloatCommaDef(ScaleFactorEdit->text().trimmed().toStdString(), InvalidNumber);
    const std::string pixelSize = DefPixSzEdit->text().trimmed().toStdString();
    rec.DefaultPixelSize = pixelSize.empty() ? 0 : StrToFloatCommaDef(pixelSize, InvalidNumber);
}

void TToothPropDlg::OkBtnClick()
{
    if (tooth_) {
        StoreTooth(*tooth_);
    } else if (chart_) {
        // The widgets hold one set of values, and it is copied into each tooth visited below,
        // replacing the differences between them.
        TToothList& list = chart_->ActiveList();
        const bool permanent = !chart_->Primary();
        const auto store = [&](int Index) {
            // Skips a position the list does not have, including a negative index from the
            // bitewing lookup.
            if (Index < 0 || Index >= list.Count()) return;
            TTooth& tooth = *list.Items(Index);
            // StoreTooth would overwrite the caption with the placeholder in the name field, so
            // the tooth's own is put back afterwards.
            const std::string caption = tooth.Caption;
            StoreTooth(tooth);
            tooth.Caption = caption;
        };
        // The permanent teeth take the first 32 entries and the primary ones the first 20. The
        // four bitewings are looked up by name, and entries outside both groups keep their
        // settings.
        const int teeth = permanent ? 32 : 20;
        for (int i = 0; i < teeth; ++i) store(i);
        for (const char* bitewing : {"bwL1", "bwL2", "bwR1", "bwR2"}) store(ToothTextToIndex(bitewing, permanent));
        chart_->update();
    }
    // Comes last, as it ends the modal loop and makes the waiting call return true.
    accept();
}

// Passes the typed factor and the measured length to the scale factor form and shows the result.
// Only the field changes; the tooth receives the factor on OK.
void TToothPropDlg::ScaleFactorBtnClick()
{
    std::string text = ScaleFactorEdit->text().trimmed().toStdString();
    // Accepts either decimal separator whatever the locale. Text that is still no number ends the
    // click without opening the form.
    std::replace(text.begin(), text.end(), ',', '.');
    double factor = 0;
    if (!TryStrToFloat(text, factor)) return;
    TAdjustScaleFactorForm form(this);
    double known = 0;
    // The factor goes in as the current value and comes back adjusted. It is shown with at most
    // five decimals, so 1.2345678 becomes 1.23457, and that rounded text is what gets stored.
    if (form.Execute(known, factor, measuredLength_))
        ScaleFactorEdit->setText(Q(FormatFloat("0.#####", factor, LocaleNumberSeparators())));
}

// Typing an offset means the default no longer applies, so the check mark is taken away.
void TToothPropDlg::BrOffsetEditChange()
{
    if (!updating_) BrODefaultCk->setChecked(false);
}

}  // namespace orbenta
