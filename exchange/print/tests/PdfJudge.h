// Asks poppler's tools about a printed PDF: the page sizes (pdfinfo), a page's text (pdftotext)
// and where a colour lies on a rendered page (pdftoppm).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/ToolRunner.h"

namespace orbenta::print_test {

struct TPdfPageSize {
    double WidthPt = 0;
    double HeightPt = 0;
};

// Every page's size in points; empty when pdfinfo cannot read the file.
inline std::vector<TPdfPageSize> PdfPageSizes(const std::string& Pdf)
{
    const auto pages = testing_support::RunToolCapture({"pdfinfo", Pdf});
    std::smatch m;
    static const std::regex countRe("Pages:\\s+(\\d+)");
    if (pages.ExitCode != 0 || !std::regex_search(pages.Output, m, countRe)) return {};
    const int count = std::stoi(m[1]);
    const auto sizes = testing_support::RunToolCapture({"pdfinfo", "-f", "1", "-l", std::to_string(count), Pdf});
    std::vector<TPdfPageSize> result;
    static const std::regex sizeRe("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
    for (auto it = std::sregex_iterator(sizes.Output.begin(), sizes.Output.end(), sizeRe);
         it != std::sregex_iterator(); ++it)
        result.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return result;
}

inline std::string PdfPageText(const std::string& Pdf, int Page)
{
    return testing_support::RunToolCapture(
               {"pdftotext", "-f", std::to_string(Page), "-l", std::to_string(Page), "-layout", Pdf, "-"})
        .Output;
}

// The page rendered at Dpi by pdftoppm.
inline QImage RenderPdfPage(const std::string& Pdf, int Page, int Dpi)
{
    QTemporaryDir dir;
    const std::string prefix = dir.filePath("page").toStdString();
    const auto run = testing_support::RunToolCapture({"pdftoppm", "-r", std::to_string(Dpi), "-f",
                                                      std::to_string(Page), "-l", std::to_string(Page),
                                                      "-singlefile", Pdf, prefix});
    if (run.ExitCode != 0) return {};
    return QImage(QString::fromStdString(prefix + ".ppm"));
}

// The bounding box of the pixels within Tolerance of Colour in every channel; empty when none.
inline QRect ColourBox(const QImage& Page, QColor Colour, int Tolerance = 40)
{
    QRect box;
    for (int y = 0; y < Page.height(); ++y)
        for (int x = 0; x < Page.width(); ++x) {
            const QColor c = Page.pixelColor(x, y);
            if (std::abs(c.red() - Colour.red()) < Tolerance && std::abs(c.green() - Colour.green()) < Tolerance &&
                std::abs(c.blue() - Colour.blue()) < Tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The bounding box of the areas of Colour at least five pixels across: the edges that smoothed
// text leaves in the colour are left out.
inline QRect SolidColourBox(const QImage& Page, QColor Colour, int Tolerance)
{
    auto near = [&](int X, int Y) {
        if (X < 0 || Y < 0 || X >= Page.width() || Y >= Page.height()) return false;
        const QColor c = Page.pixelColor(X, Y);
        return std::abs(c.red() - Colour.red()) < Tolerance && std::abs(c.green() - Colour.green()) < Tolerance &&
               std::abs(c.blue() - Colour.blue()) < Tolerance;
    };
    QRect box;
    for (int y = 0; y < Page.height(); ++y)
        for (int x = 0; x < Page.width(); ++x)
            if (near(x, y) && near(x - 2, y) && near(x + 2, y) && near(x, y - 2) && near(x, y + 2))
                box |= QRect(x, y, 1, 1);
    return box.isEmpty() ? box : box.adjusted(-2, -2, 2, 2);
}

}  // namespace orbenta::print_test
