/*
 * Builds a read-only dialog and fills it with texts made from a DIB header and the pixel size of
 * the image record. The texts come from a function without widgets, which the dialog calls again
 * on each show, so the window may be set or changed before showing. Without a window, the function
 * gets no DIB and zero pixel sizes, and its placeholders appear.
 */
#include "viewer/tools/ImagePropsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "model/records/PhotoData.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/win/Dib.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {


// Depths of 1 to 8 bits give their number of levels as a power of two, so 8 gives 256. A depth
// without a case here, such as 32, yields just "32bpp".
std::string ColourFormat(int Bits)
{
    std::string suffix;
    if (Bits >= 1 && Bits <= 8)
        suffix = Format(", %d %s", 1 << Bits, GetLangStr(447));
    else if (Bits == 16)
        suffix = Format(", 65536 %s, 32 %s", GetLangStr(448), GetLangStr(447));
    else if (Bits == 24)
        suffix = Format(", 16M %s, 256 %s", GetLangStr(448), GetLangStr(447));
    return Format("%dbpp%s", Bits, suffix);
}

std::string DpiText(double PixelSize)
{
    // Zero is what the dialog passes when there is no record. Otherwise the micrometres in an inch
    // are divided by the pixel size: 100 gives 254 dpi.
    if (PixelSize == 0 || !std::isfinite(PixelSize)) return "?";
    return Format("%0.f dpi", 25400 / PixelSize);
}

}  // namespace

TImagePropsTexts MakeImagePropsTexts(HGLOBAL Dib, double PixelWidth, double PixelHeight)
{
    TImagePropsTexts texts;
    const TNumberSeparators separators = LocaleNumberSeparators();
    // The size is checked before the copy so that a block shorter than the header is not read past
    // its end; the texts then keep their "?" defaults.
    if (Dib && GlobalSize(Dib) >= sizeof(TBitmapInfoHeader)) {
        TBitmapInfoHeader header{};
        // The header is copied out, so the block can be unlocked again before the texts are made.
        std::memcpy(&header, GlobalLock(Dib), sizeof header);
        GlobalUnlock(Dib);
        const int64_t width = header.biWidth;
        // A top-down DIB gives its height negative.
        const int64_t height = std::llabs(static_cast<int64_t>(header.biHeight));
        // This is the size of the whole memory block, header included. The integer division drops
        // the remainder, so 1536 bytes show as 1KB.
        texts.Size = FormatFloat("###,##0KB", static_cast<double>(GlobalSize(Dib) / 1024), separators);
        texts.ColorFormat = ColourFormat(header.biPlanes * header.biBitCount);
        // Pixels times micrometres, divided by 1000, gives millimetres: 100 pixels of 100
        // micrometres are 10.0 mm. An unknown pixel size of 0 shows as 0.0 mm.
        texts.Resolution = Format("%dx%d %s, %0.1fx%0.1f mm", width, height, GetLangStr(392),
                                  static_cast<double>(width) * PixelWidth / 1000,
                                  static_cast<double>(height) * PixelHeight / 1000);
    }
    // The pixel size comes from the record and not from the DIB, so it is filled in even when
    // there is no image.
    texts.PixelWidth = FormatFloat("0.0#", PixelWidth, separators);
    texts.PixelHeight = FormatFloat("0.0#", PixelHeight, separators);
    texts.DpiX = DpiText(PixelWidth);
    texts.DpiY = DpiText(PixelHeight);
    return texts;
}

Timagepropsform::Timagepropsform(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("imagepropsform");
    setWindowTitle(Q(GetLangStr(153)));
    const auto value = [this](const char* Name) {
        auto* label = new QLabel("?", this);
        label->setObjectName(Name);
        // Plain text keeps Qt from interpreting a value as markup.
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    const auto edit = [this](const char* Name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(Name);
        // A read-only field still lets the user select and copy the value.
        field->setReadOnly(true);
        return field;
    };
    SizeLabel = value("SizeLabel");
    ColorFormatLabel = value("ColorFormatLabel");
    ResolutionLabel = value("ResolutionLabel");
    PixelWidthEdit = edit("PixelWidthEdit");
    PixelHeightEdit = edit("PixelHeightEdit");
    DpiXLabel = value("DpiXLabel");
    DpiYLabel = value("DpiYLabel");
    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), Q(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), Q(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);

    auto* grid = new QGridLayout;
    const auto caption = [this](int32_t Text) { return new QLabel(Q(GetLangStrColon(Text)), this); };
    grid->addWidget(caption(145), 0, 0);
    grid->addWidget(SizeLabel, 0, 1, 1, 3);
    grid->addWidget(caption(1182), 1, 0);
    grid->addWidget(ColorFormatLabel, 1, 1, 1, 3);
    grid->addWidget(caption(345), 2, 0);
    grid->addWidget(ResolutionLabel, 2, 1, 1, 3);
    const auto pixelRow = [&](int Row, int32_t Text, QLineEdit* Field, QLabel* Dpi) {
        auto* label = caption(Text);
        // With the field as its buddy, a shortcut letter in the caption moves the focus to that
        // field.
        label->setBuddy(Field);
        grid->addWidget(label, Row, 0);
        grid->addWidget(Field, Row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8("µm"), this), Row, 2);
        grid->addWidget(Dpi, Row, 3);
    };
    pixelRow(3, 349, PixelWidthEdit, DpiXLabel);
    pixelRow(4, 389, PixelHeightEdit, DpiYLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Escape closes the dialog as OK does: it only shows.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The placement is restored last, when the layout is in place, and stored again by the
    // destructor. Both steps are skipped when there is no settings manager.
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

Timagepropsform::~Timagepropsform()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// Reads window and record afresh on each show. Changes made while the dialog stays open do not
// appear until it is shown again.
void Timagepropsform::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    TPhotoData* record = window_ ? window_->PhotoData() : nullptr;
    const TImagePropsTexts texts = MakeImagePropsTexts(window_ ? window_->GetOrgDibHandle() : nullptr,
                                                       record ? record->GetPixelSizeX() : 0,
                                                       record ? record->GetPixelSizeY() : 0);
    SizeLabel->setText(Q(texts.Size));
    ColorFormatLabel->setText(Q(texts.ColorFormat));
    ResolutionLabel->setText(Q(texts.Resolution));
    PixelWidthEdit->setText(Q(texts.PixelWidth));
    PixelHeightEdit->setText(Q(texts.PixelHeight));
    DpiXLabel->setText(Q(texts.DpiX));
    DpiYLabel->setText(Q(texts.DpiY));
}

}  // namespace orbenta
