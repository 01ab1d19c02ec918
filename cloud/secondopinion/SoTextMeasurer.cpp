/*
 * Holds the one installed text measurer in a function-local static, created with font metrics on
 * first use and never left empty.
 */
#include "cloud/secondopinion/SoTextMeasurer.h"

#include <QFontMetrics>

namespace orbenta {

namespace {

class TSoFontMetricsMeasurer : public ISoTextMeasurer {
public:
    QSize Extent(const QFont& Font, const QString& Text) const override {
        const QFontMetrics Metrics(Font);
        return {Metrics.horizontalAdvance(Text), Metrics.height()};
    }
};

std::unique_ptr<ISoTextMeasurer>& SoInstalledMeasurer() {
    static std::unique_ptr<ISoTextMeasurer> Installed = std::make_unique<TSoFontMetricsMeasurer>();
    return Installed;
}

}  // namespace

const ISoTextMeasurer& SoTextMeasurer() { return *SoInstalledMeasurer(); }

// The previous measurer passes to the caller; references from SoTextMeasurer stay valid only as
// long as the caller keeps it.
std::unique_ptr<ISoTextMeasurer> SetSoTextMeasurer(std::unique_ptr<ISoTextMeasurer> Measurer) {
    std::unique_ptr<ISoTextMeasurer> Previous = std::move(SoInstalledMeasurer());
    SoInstalledMeasurer() = Measurer ? std::move(Measurer) : std::make_unique<TSoFontMetricsMeasurer>();
    return Previous;
}

}  // namespace orbenta
