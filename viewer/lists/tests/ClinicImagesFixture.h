// A Firebird test database with two clinics and a few hundred images of the first one: image i
// (1..Images) belongs to patient (i mod 20) + 1, has the number i, the notes "Note <i>", a pocket
// index that walks through the categories with i, and was created i times 6 hours before
// 2024-06-30 12:00. Every image holds a small thumbnail; the newest BigRows hold thumbnails of
// BigThumbnailBytes each. Image 0 of the second clinic is the only one there.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::testing {

class ClinicImagesTest : public fbtest::FbBackendTest {
protected:
    static constexpr int kClinic = 1;
    static constexpr int kOtherClinic = 2;
    static constexpr int kPatients = 20;

    // The pocket index of image i.
    static int32_t PocketIndexOf(int i);
    // The created time of image i.
    static TDateTime CreatedOf(int i);

    void SetUp() override { FbBackendTest::SetUp(); }
    // Fills the database and opens the backend.
    void MakeImages(int Images, int BigRows = 0);
    // A packed DIB of that size in one colour, as the backend stores thumbnails.
    static QImage Picture(int Width, int Height, QRgb Colour);

    QApplication& app = TestApp();
};

}  // namespace orbenta::testing
