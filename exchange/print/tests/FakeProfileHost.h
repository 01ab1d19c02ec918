// A profile host of the tests: a patient and a clinic as set, images of one colour each as the
// stored bitmaps, tooth codes unchanged, drags that carry the image they are told to.
#pragma once

#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QSize>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/print/PrinterProfileHost.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::print_test {

class TFakeProfileHost : public IPrinterProfileHost {
public:
    const TPatientData& ProfilePatient() override { return patient; }
    const TDentistData& ProfileClinic() override { return clinic; }
    std::vector<TPhotoData*> ProfilePatientImages() override
    {
        std::vector<TPhotoData*> images;
        for (auto& photo : photos) images.push_back(photo.get());
        return images;
    }
    QImage LoadProfileBitmap(TPhotoData& Photo, bool WithDisplaySettings) override
    {
        if (WithDisplaySettings && failingSettings) throw std::runtime_error("filter broke");
        return bitmaps[&Photo];
    }
    QSize FitProfileImage(const TPhotoData&, QSize Image, QSize Cell) override
    {
        return Image.scaled(Cell, Qt::KeepAspectRatio);
    }
    std::string ProfileToothCodes(const TPhotoData& Photo) override { return Photo.ToothCodes; }
    TPhotoData* ProfilePhotoOfDrag(const QMimeData& Data) override
    {
        for (auto& photo : photos)
            if (Data.text().toStdString() == photo->ImageId) return photo.get();
        return nullptr;
    }
    void ShowProfileError(const std::string& Text) override { errors.push_back(Text); }
    void PrintFromProfileClosed() override { ++closed; }

    // An image of one colour, W x H, with its tooth codes and time.
    TPhotoData& Add(int W, int H, QColor Colour, const std::string& Teeth = "11", TDateTime Created = 46000)
    {
        const int n = static_cast<int>(photos.size()) + 1;
        photos.push_back(TPhotoData::CreateFor("P1", "IMG" + std::to_string(n), n, nullptr));
        TPhotoData& photo = *photos.back();
        photo.ToothCodes = Teeth;
        photo.CreatedTime = Created;
        QImage image(W, H, QImage::Format_RGB888);
        image.fill(Colour);
        bitmaps[&photo] = image;
        return photo;
    }

    TPatientData patient;
    TDentistData clinic;
    std::vector<std::unique_ptr<TPhotoData>> photos;
    std::map<TPhotoData*, QImage> bitmaps;
    std::vector<std::string> errors;
    bool failingSettings = false;
    int closed = 0;
};

}  // namespace orbenta::print_test
