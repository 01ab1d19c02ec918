// How wide and high a text is in a font, for the overlay's text anchors and the finding popup's
// layout. The program measures with the font's metrics; tests install a measurer of their own so
// that layouts do not depend on the fonts of the machine. The installed measurer is used on the
// user-interface thread and, while a cache is built, on the link's worker thread: it must be
// safe to call from both.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include <memory>

namespace orbenta {

class ISoTextMeasurer {
public:
    virtual ~ISoTextMeasurer() = default;
    // The advance width and the line height of the text in the font, in pixels.
    virtual QSize Extent(const QFont& Font, const QString& Text) const = 0;
};

const ISoTextMeasurer& SoTextMeasurer();
// Installs a measurer (none: the font metrics again) and returns the one before.
std::unique_ptr<ISoTextMeasurer> SetSoTextMeasurer(std::unique_ptr<ISoTextMeasurer> Measurer);

}  // namespace orbenta
