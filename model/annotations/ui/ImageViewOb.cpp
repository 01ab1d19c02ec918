/*
 * Shows an image record in the image view and paints its caption. The constructor installs a
 * TObImagePipeLine, which supplies the display settings and the annotations overlay.
 * PaintCaptionText draws from left to right: icon, status box if there is a status, the text from
 * CaptionText, and last the settings summary. Without image data the caption is a question mark
 * and no summary is painted.
 */
#include "model/annotations/ui/ImageViewOb.h"

#include <QIcon>
#include <QPainter>

#include "model/records/ObImageData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// An unlisted index gives an invalid colour, which the painting code tests for before filling.
TStatusBox StatusBoxOf(int32_t statusIndex)
{
    switch (statusIndex) {
    case 100: return {"Tr", QColor(Qt::green)};
    case 200: return {"Di", QColor(Qt::cyan)};
    case 300: return {"UnTr", QColor(Qt::yellow)};
    case 400: return {"UnDi", QColor(0xFF, 0x80, 0x00)};
    case 500: return {"Att", QColor(Qt::red)};
    case 600: return {"Ca", QColor(0xFF, 0x00, 0xB9)};
    default: return {"", QColor()};
    }
}

// Installed here because a virtual call made during the base constructor would not reach this
// class's CreatePipeline.
TImageViewV6::TImageViewV6(QWidget* parent) : TImageView(parent) { InstallPipeline(); }

std::unique_ptr<TImagePipeline> TImageViewV6::CreatePipeline() { return std::make_unique<TObImagePipeLine>(this); }

// Null both without an image and for an image of another type, so callers have to test the result.
TObImageData* TImageViewV6::GetObImage() const { return dynamic_cast<TObImageData*>(GetImage()); }

std::string TImageViewV6::CaptionText() const
{
    TObImageData* image = GetObImage();
    if (image == nullptr || !HasImageData()) return "?";
    std::string text = image->GetImageMeta().GetImageName();
    const TDateTime time = image->GetMeta().GetImageTime();
    if (time != 0) text += "   " + FormatDateTime(ProgramFormatSettings().ShortDateFormat, time);
    const std::string notes = image->GetImageMeta().GetNotes();
    // Without a line break find_first_of returns npos and substr takes the whole text.
    if (!notes.empty()) text += "  " + notes.substr(0, notes.find_first_of("\r\n"));
    return text;
}

void TImageViewV6::PaintCaptionText(QPainter& canvas, const QRect& rect)
{
    const int32_t y = CaptionTextY(canvas);
    canvas.drawPixmap(0, 0, QIcon::fromTheme(QStringLiteral("image-x-generic")).pixmap(16, 16));
    TObImageData* image = GetObImage();
    if (image == nullptr || !HasImageData()) {
        canvas.drawText(18, y, QStringLiteral("?"));
        return;
    }
    int32_t x = 18;
    const int32_t status = image->GetImageMeta().GetStatusIndex();
    if (status != 0) {
        const TStatusBox box = StatusBoxOf(status);
        const QRect boxRect(16, 1, 28, CaptionHeight() - 2);
        // Save and restore keep the black pen from colouring the caption text drawn afterwards.
        canvas.save();
        canvas.fillRect(boxRect, box.Colour.isValid() ? box.Colour : canvas.brush().color());
        canvas.setPen(Qt::black);
        canvas.drawText(boxRect.left() + 2, y, QString::fromLatin1(box.Label));
        canvas.restore();
        // The box covers x 16 to 43, so the text moves from 18 to 46 to clear it.
        x = 46;
    }
    canvas.drawText(x, y, QString::fromStdString(CaptionText()));
    PaintSettingsSummary(canvas, rect);
}

}  // namespace orbenta
