/*
 * Asks the user for a length in a small dialog and draws lines with softened edges straight into
 * the pixels of an image. AskRealLength runs the dialog and changes the caller's value only when
 * the dialog is accepted. DrawSmoothLine walks along a line and has BlendPixel mix its colour into
 * two neighbouring pixels at each step. The dialog and the drawing share no state.
 */
#include "viewer/window/AskLcDlg.h"

#include <QBrush>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Weight must lie in [0, 1] so that the result stays between the two bytes and fits the cast. With
// weight 0.25, colour 200 and old value 100 the result is 50 + 75 = 125.
uint8_t Mix(double Weight, uint8_t Colour, uint8_t Old) {
    return static_cast<uint8_t>(Round(Weight * Colour + (1 - Weight) * Old));
}

}  // namespace

Tasklinecorrdlg::Tasklinecorrdlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName("asklinecorrdlg");
    setWindowTitle(LangText(401));
    prevtotlenlabel = new QLabel(LangText(402), this);
    prevtotlenlabel->setObjectName("prevtotlenlabel");
    prevtotlengthedit = new QLineEdit("0", this);
    prevtotlengthedit->setObjectName("prevtotlengthedit");
    prevtotlenlabel->setBuddy(prevtotlengthedit);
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

    auto* Fields = new QGridLayout;
    Fields->addWidget(prevtotlenlabel, 0, 0);
    Fields->addWidget(prevtotlengthedit, 0, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OKBtn);
    Buttons->addWidget(CancelBtn);
    Buttons->addWidget(HelpBtn);
    auto* Layout = new QGridLayout(this);
    Layout->addLayout(Fields, 0, 0);
    Layout->addLayout(Buttons, 1, 0);
    prevtotlengthedit->setFocus();
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// Both accept() and reject() end here, so the placement is saved whichever way the dialog is
// closed. It is saved before the base class hides the dialog.
void Tasklinecorrdlg::done(int Result) {
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

bool AskRealLength(QWidget* Parent, double& Length) {
    Tasklinecorrdlg Dlg(Parent);
    Dlg.prevtotlengthedit->setText(QString::fromStdString(FormatFloat("0.#", Length, LocaleNumberSeparators())));
    // With the whole text selected, typing replaces the old value at once.
    Dlg.prevtotlengthedit->selectAll();
    // Cancelling returns before Length is written, so the caller keeps its value.
    if (Dlg.exec() != QDialog::Accepted) return false;
    Length = StrToFloatCommaDef(Dlg.prevtotlengthedit->text().trimmed().toStdString(), Length);
    return true;
}

void BlendPixel(QImage& Bitmap, int32_t X, int32_t Y, double Weight, uint8_t Blue, uint8_t Green, uint8_t Red) {
    // Pixels outside the image are skipped silently. DrawSmoothLine depends on this, as it does no
    // clipping of its own and also touches the neighbour beside the line.
    if (X < 0 || Y < 0 || X >= Bitmap.width() || Y >= Bitmap.height()) return;
    uchar* Line = Bitmap.scanLine(Y);
    if (Bitmap.format() == QImage::Format_RGB888) {
        uchar* P = Line + 3 * X;  // red, green, blue in memory
        P[0] = Mix(Weight, Red, P[0]);
        P[1] = Mix(Weight, Green, P[1]);
        P[2] = Mix(Weight, Blue, P[2]);
        return;
    }
    // Other depths are left unchanged, since the cast below needs four bytes per pixel.
    if (Bitmap.depth() != 32) return;
    QRgb& P = reinterpret_cast<QRgb*>(Line)[X];
    // The alpha of the pixel is kept; only its colours are mixed.
    P = qRgba(Mix(Weight, Red, qRed(P)), Mix(Weight, Green, qGreen(P)), Mix(Weight, Blue, qBlue(P)), qAlpha(P));
}

void DrawSmoothLine(QImage& Bitmap, QPoint From, QPoint To, const QBrush& Brush, const QPen& Pen) {
    const int32_t DX = To.x() - From.x();
    const int32_t DY = To.y() - From.y();
    // Horizontal and vertical lines fall exactly on pixels and need no softening. A line of a
    // single point also ends here, so the divisions below never have a zero divisor.
    if (DX == 0 || DY == 0) {
        QPainter Canvas(&Bitmap);
        Canvas.setPen(Pen);
        Canvas.drawLine(From, To);
        return;
    }
    // The axis with the larger extent is the major one, so each step moves the other coordinate by
    // at most one pixel and no gaps appear. At exactly 45 degrees Y is the major axis.
    const bool XMajor = std::abs(DY) < std::abs(DX);
    // Walk the major axis upwards from the end with the lower major coordinate.
    if ((XMajor && DX < 0) || (!XMajor && DY < 0)) std::swap(From, To);
    const int32_t MajorStart = XMajor ? From.x() : From.y();
    const int32_t MinorStart = XMajor ? From.y() : From.x();
    const int32_t MajorExtent = std::abs(XMajor ? DX : DY);
    // DX and DY still have the signs from before the swap, but reversing both leaves their ratio
    // the same. From (10, 4) to (0, 0) gives -4 / -10 = 0.4; the walk starts at (0, 0) and step 10
    // reaches 4.
    const double Gradient = XMajor ? static_cast<double>(DY) / DX : static_cast<double>(DX) / DY;
    const QColor PenColour = Pen.color();
    const QColor BrushColour = Brush.color();
    const bool Solid = Pen.style() == Qt::SolidLine;
    for (int32_t Step = 0; Step <= MajorExtent; ++Step) {
        const double Minor = MinorStart + Step * Gradient;
        // The floor, not the truncation: above or left of the bitmap the weights must stay in
        // [0, 1] (their pixels are skipped, the one inside gets its share).
        const double Low = std::floor(Minor);
        // A minor coordinate of -0.25 gives Low -1 and Fraction 0.75, so pixel 0 receives weight
        // 0.75.
        const double Fraction = Minor - Low;
        // Any pen style but solid gives runs of four steps: 0 to 3 in the brush colour, 4 to 7 in
        // the pen colour, and so on.
        const QColor& Colour = Solid || (Step / 4) % 2 == 1 ? PenColour : BrushColour;
        const auto Blend = [&](int32_t MinorPixel, double Weight) {
            const int32_t Major = MajorStart + Step;
            BlendPixel(Bitmap, XMajor ? Major : MinorPixel, XMajor ? MinorPixel : Major, Weight,
                       static_cast<uint8_t>(Colour.blue()), static_cast<uint8_t>(Colour.green()),
                       static_cast<uint8_t>(Colour.red()));
        };
        // The two weights add up to 1. At 3.25 pixel 3 gets 0.75 and pixel 4 gets 0.25; at a whole
        // number the second weight is 0 and that pixel keeps its colour.
        Blend(static_cast<int32_t>(Low), 1 - Fraction);
        Blend(static_cast<int32_t>(Low) + 1, Fraction);
    }
}

}  // namespace orbenta
