/*
 * Builds the dialog that edits one tooth selector item, and the clickable colour panels inside it.
 * SetItem copies the item into the widgets and TakeItem copies the edits back, so the item stays
 * unchanged until TakeItem is called. A left click on a panel runs its OnClick, which leads
 * through PanelClick to ChooseColor. ChooseColor loads the user's custom colours, runs the colour
 * dialog and stores them again. Without a settings manager the dialog still works, but keeps
 * neither its placement nor the custom colours.
 */
#include "viewer/status/ToothSelDlg.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/status/O3ToothSelect.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Colours are kept as 0x00BBGGRR.
QColor ToQColor(uint32_t Value) { return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF)); }
// Inverse of ToQColor with red in the lowest byte: QColor(0x11, 0x22, 0x33) gives 0x00332211.
// Alpha is dropped.
uint32_t FromQColor(const QColor& Colour)
{
    return uint32_t(Colour.red()) | uint32_t(Colour.green()) << 8 | uint32_t(Colour.blue()) << 16;
}

// Returns null without a settings manager, so both users test the result before touching it.
std::unique_ptr<TCustomIniFile> UserSettings()
{
    return ObSettingsMgr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER) : nullptr;
}

// The stored custom colours ("ColorA=<hex>" ...) into the colour dialog's slots; values that are
// no hexadecimal number are skipped.
void LoadDialogCustomColors()
{
    const std::unique_ptr<TCustomIniFile> ini = UserSettings();
    if (!ini) return;
    TStringList colours;
    LoadCustColors(colours, *ini);
    for (int i = 0; i < colours.Count(); ++i) {
        const std::string name = colours.Names(i);
        // Accepts just "Color" plus one character; the letter gives the slot, so "ColorC" is slot
        // 2.
        if (name.size() != 6 || name.compare(0, 5, "Color") != 0) continue;
        const int slot = name[5] - 'A';
        int32_t value = 0;
        // The "$" prefix makes TryStrToInt read the text as hexadecimal. The slot is checked
        // first, so a name outside the dialog's range is never converted.
        if (slot < 0 || slot >= QColorDialog::customCount() || !TryStrToInt("$" + colours.ValueFromIndex(i), value))
            continue;
        QColorDialog::setCustomColor(slot, ToQColor(uint32_t(value)));
    }
}

void StoreDialogCustomColors()
{
    const std::unique_ptr<TCustomIniFile> ini = UserSettings();
    if (!ini) return;
    TStringList colours;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        colours.Add(std::string("Color") + char('A' + i) + "=" + IntToHex(FromQColor(QColorDialog::customColor(i)), 6));
    StoreCustColors(colours, *ini);
    ini->UpdateFile();
}

}  // namespace

TColorPanel::TColorPanel(QWidget* Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // SetColor changes only the palette's Window colour, which Qt paints for a child widget only
    // with this switched on.
    setAutoFillBackground(true);
    setMinimumSize(40, 20);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(uint32_t Value)
{
    // Kept apart from the palette because ToQColor ignores the top byte: 0xFFFFFFFF is drawn
    // white, yet Color() still returns 0xFFFFFFFF.
    color_ = Value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(Value));
    setPalette(palette);
}

void TColorPanel::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton && OnClick) {
        OnClick();
        return;
    }
    QFrame::mousePressEvent(Event);
}

TToothSelDlg::TToothSelDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ToothSelDlg");
    setWindowTitle(LangText(308));
    nameLabel = new QLabel(LangText(72) + ":", this);
    nameLabel->setObjectName("nameLabel");
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName("nameEdit");
    nameLabel->setBuddy(nameEdit);
    colorsGroup = new QGroupBox(LangText(310), this);
    colorsGroup->setObjectName("colorsGroup");
    matchLabel = new QLabel(LangText(311), colorsGroup);
    matchLabel->setObjectName("matchLabel");
    matchpanel = new TColorPanel(colorsGroup);
    matchpanel->setObjectName("matchpanel");
    nomatchLabel = new QLabel(LangText(312), colorsGroup);
    nomatchLabel->setObjectName("nomatchLabel");
    nomatchpanel = new TColorPanel(colorsGroup);
    nomatchpanel->setObjectName("nomatchpanel");
    matchpanel->OnClick = [this] { PanelClick(*matchpanel); };
    nomatchpanel->OnClick = [this] { PanelClick(*nomatchpanel); };

    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* colours = new QGridLayout(colorsGroup);
    colours->addWidget(matchLabel, 0, 0);
    colours->addWidget(matchpanel, 0, 1);
    colours->addWidget(nomatchLabel, 1, 0);
    colours->addWidget(nomatchpanel, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QGridLayout(this);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(nameEdit, 0, 1);
    layout->addWidget(colorsGroup, 1, 0, 1, 2);
    layout->addLayout(buttons, 2, 0, 1, 2);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// OK, Cancel and closing the window all end here, so the placement is saved whichever way the
// dialog is left.
void TToothSelDlg::done(int Result)
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

void TToothSelDlg::SetItem(const TSelTooth& Tooth)
{
    nameEdit->setText(QString::fromStdString(Tooth.Caption));
    matchpanel->SetColor(Tooth.MatchColor);
    nomatchpanel->SetColor(Tooth.NoMatchColor);
}

// Writes just these three fields; the item's Name, which the dialog does not show, stays as it
// was. The caption is taken unchecked, even when empty.
void TToothSelDlg::TakeItem(TSelTooth& Tooth) const
{
    Tooth.Caption = nameEdit->text().toStdString();
    Tooth.MatchColor = matchpanel->Color();
    Tooth.NoMatchColor = nomatchpanel->Color();
}

bool TToothSelDlg::ChooseColor(uint32_t& Value)
{
    // The custom colour slots are static in QColorDialog, so they are filled before the dialog is
    // created and shows them.
    LoadDialogCustomColors();
    QColorDialog dialog(ToQColor(Value), this);
    dialog.setObjectName("ColorDialog");
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // Stored after a cancel too, so custom colours defined in the dialog are kept even when none
    // was chosen.
    StoreDialogCustomColors();
    // After a cancel selectedColor() is invalid, so Value is written only on accept.
    if (chosen) Value = FromQColor(dialog.selectedColor());
    return chosen;
}

void TToothSelDlg::PanelClick(TColorPanel& Panel)
{
    // The dialog works on a copy; the panel keeps its colour when the user cancels.
    uint32_t value = Panel.Color();
    if (ChooseColor(value)) Panel.SetColor(value);
}

}  // namespace orbenta
