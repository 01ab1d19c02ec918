// A print host of the tests: the header facts and settings as set, images of one colour (or two,
// top and bottom) as the stored bitmaps, and a print dialog answered as told.
#pragma once

#include <QColor>
#include <QImage>
#include <QPrinter>
#include <QSize>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/print/ImagePrinting.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/log/LogFile.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::print_test {

// What reaches the user log.
class TPrintUserLog : public THvxInterfacedObject, public IObUserLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObUserLog>(this, iid, obj); }
    void WriteRecord(const TUserLogRecord& Record) override { records.push_back(Record); }
    bool IsDatabaseLog() override { return false; }
    std::vector<TUserLogRecord> records;
};

class TFakePrintHost : public IImagePrintHost {
public:
    TPrintPatientFacts PatientFacts() override { return facts; }
    TImagePrintSettings PrintSettings() override { return settings; }
    QImage LoadPrintBitmap(TPhotoData& Photo) override
    {
        ++loads;
        return bitmaps[&Photo];
    }
    // Fitted to the cell at the image's own aspect.
    QSize FitImageToCell(const TPhotoData&, QSize Image, QSize Cell) override
    {
        return Image.scaled(Cell, Qt::KeepAspectRatio);
    }
    std::string PrintedToothCodes(const TPhotoData& Photo) override { return "#" + Photo.ToothCodes; }
    TPhotoData* FindPatientImage(const std::string& ImageId) override
    {
        for (auto& photo : photos)
            if (photo->ImageId == ImageId) return photo.get();
        return nullptr;
    }
    std::vector<TPhotoData*> BatchImages() override
    {
        std::vector<TPhotoData*> batch;
        for (auto& photo : photos)
            if (photo->GetFlag(PhotoFlagBatchPrint)) batch.push_back(photo.get());
        return batch;
    }
    bool RunPrintDialog(QPrinter&) override { return acceptDialog; }
    void ShowError(const std::string& Text) override { errors.push_back(Text); }

    // An image of one colour (or two, top and bottom half) marked for the batch.
    TPhotoData& Add(int W, int H, QColor Colour, uint32_t Flags = PhotoFlagBatchPrint, QColor Bottom = QColor())
    {
        const int n = static_cast<int>(photos.size()) + 1;
        photos.push_back(TPhotoData::CreateFor("P1", "IMG" + std::to_string(n), n, nullptr));
        TPhotoData& photo = *photos.back();
        photo.Flags = Flags;
        photo.CreatedTime = EncodeDate(2026, 3, 4);
        photo.ToothCodes = "11";
        QImage image(W, H, QImage::Format_RGB888);
        image.fill(Colour);
        if (Bottom.isValid())
            for (int y = H / 2; y < H; ++y)
                for (int x = 0; x < W; ++x) image.setPixelColor(x, y, Bottom);
        bitmaps[&photo] = image;
        return photo;
    }

    TPrintPatientFacts facts;
    TImagePrintSettings settings;
    std::vector<std::unique_ptr<TPhotoData>> photos;
    std::map<TPhotoData*, QImage> bitmaps;
    std::vector<std::string> errors;
    bool acceptDialog = true;
    int loads = 0;
};

}  // namespace orbenta::print_test
