// A scripted stand-in for the maker's DSD control as the PCT connection drives it: the fields say
// what each call answers, Calls records the calls in order. An opened scanner reports an inserted
// plate; a scan writes the test picture into the image store as an 8-bit bitmap and reports the
// end of the image. Events are raised from the event loop after the call, as the control raises
// them through its window; none arrives once the control is gone.
//
// Used in the tests' own process and, unchanged, inside the fake vendor bridge.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensDigora/DsdOcx.h"

namespace orbenta::MxSensDigora::test {

// The raw test picture of Width x Height 12-bit samples, growing in reading order from 0 to 4095
// as the picture is meant to be seen; the file keeps its rows bottom first, as the scanner does.
inline uint16_t FakeRawPixel(int X, int Y, int Width, int Height)
{
    const int last = Width * Height - 1;
    return static_cast<uint16_t>(last > 0 ? (Y * Width + X) * 4095 / last : 0);
}

inline bool WriteFakeRawPicture(const std::string& File, int Width, int Height)
{
    std::string bytes;
    for (int row = 0; row < Height; ++row)
        for (int x = 0; x < Width; ++x) {
            const uint16_t v = FakeRawPixel(x, Height - 1 - row, Width, Height);
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>(v >> 8);
        }
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The test picture: (3x + y) mod 256 with y counted from the top.
inline uint8_t FakePicturePixel(int X, int Y) { return static_cast<uint8_t>((3 * X + Y) % 256); }

// Writes the picture as an 8-bit gray bitmap file (rows bottom first, as the format keeps them).
inline bool WriteFakePicture(const std::string& File, int Width, int Height)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(Width) + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 1024;
    const uint32_t size = offset + rowBytes * static_cast<uint32_t>(Height);
    std::string bytes;
    const auto put = [&](uint32_t Value, int Count) {
        for (int i = 0; i < Count; ++i) bytes += static_cast<char>((Value >> (8 * i)) & 0xFF);
    };
    bytes += "BM";
    put(size, 4), put(0, 4), put(offset, 4);
    put(40, 4), put(static_cast<uint32_t>(Width), 4), put(static_cast<uint32_t>(Height), 4), put(1, 2), put(8, 2);
    put(0, 4), put(rowBytes * static_cast<uint32_t>(Height), 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4);
    for (uint32_t i = 0; i < 256; ++i) put(i | (i << 8) | (i << 16), 4);
    for (int y = Height - 1; y >= 0; --y) {
        for (int x = 0; x < Width; ++x) bytes += static_cast<char>(FakePicturePixel(x, y));
        bytes.append(rowBytes - static_cast<uint32_t>(Width), '\0');
    }
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

class TFakeDsdOcx : public IDsdOcx {
public:
    TFakeDsdOcx(IDsdOcxEvents& Events, std::vector<std::string>& Calls) : events_(Events), calls_(Calls) {}

    int32_t OpenScanner(int32_t DeviceCode, int32_t Option, const std::string& Folder) override
    {
        Call("OpenScanner(" + std::to_string(DeviceCode) + "," + std::to_string(Option) + ")");
        WorkFolder = Folder;
        if (OpenResult == 1 && !OpenStatuses.empty()) RaiseInTurn(0);
        return OpenResult;
    }
    int32_t CloseScanner() override
    {
        Call("CloseScanner");
        return CloseResults.empty() ? 1 : Next(CloseResults);
    }
    std::string GetScannerLabel() override { return Label; }
    int32_t SetImageStore(const std::string& FileName) override
    {
        Call("SetImageStore");
        Store = FileName;
        if (PlateOnOpen && OpenStatuses.empty()) {
            Status = 12;
            Raise([this] { events_.DsdStatusEvent(12); });
        }
        return 1;
    }
    std::string GetImageStore() override { return Store; }
    int32_t GetScannerVersion() override { return Version; }
    int32_t ActivateScan(int32_t Mode) override
    {
        Call("ActivateScan(" + std::to_string(Mode) + ")");
        if (ScanResult != 1) return ScanResult;
        Status = 9;
        if (!WriteImage()) return 3;
        Raise([this] { events_.DsdEndOfImage(1); });
        return 1;
    }
    int32_t GetImageSize() override { return (Width << 16) | Height; }
    int32_t GetImageFormat() override { return (Bits << 16) | Format; }
    int32_t SetImageFormat(int32_t BitsAndFormat) override
    {
        Call("SetImageFormat(" + std::to_string(BitsAndFormat >> 16) + "," + std::to_string(BitsAndFormat & 0xFFFF) + ")");
        if (!KeepFormat) {
            Bits = BitsAndFormat >> 16;
            Format = BitsAndFormat & 0xFFFF;
        }
        return 1;
    }
    std::string GetImageParms() override { return Parms; }
    int32_t SetPatientName(const std::string& Name) override
    {
        Call("SetPatientName(" + Name + ")");
        return 1;
    }
    int32_t GetImageStatus() override { return (ImageType << 16) | (ImageReady ? 1 : 0); }
    int32_t GetPixelSize() override { return PixelSize; }
    int32_t DiscardImage() override
    {
        Call("DiscardImage");
        return 1;
    }
    int32_t GetScannerStatus() override { return Status; }
    int32_t ActivateSetup(int32_t Mode) override
    {
        Call("ActivateSetup(" + std::to_string(Mode) + ")");
        return 1;
    }
    int32_t ActivateSM(int32_t Mode) override
    {
        Call("ActivateSM(" + std::to_string(Mode) + ")");
        return 1;
    }

    // What the scanner reports by itself.
    void RaiseStatus(int32_t Value) { events_.DsdStatusEvent(Value); }
    void RaiseEndOfImage(int32_t Value) { events_.DsdEndOfImage(Value); }

    int32_t Version = (311 << 16) | 7;
    std::string Label = "Digora PCT 1";
    int32_t OpenResult = 1;
    // Answers of CloseScanner in turn (empty: 1).
    std::vector<int32_t> CloseResults;
    int32_t ScanResult = 1;
    int32_t Status = 9;
    bool PlateOnOpen = true;
    bool ImageReady = true;
    int32_t ImageType = 2;
    int32_t PixelSize = (40 << 16) | 40;
    int Width = 64, Height = 32;
    // The image format the scanner writes; SetImageFormat changes it unless KeepFormat.
    int32_t Bits = 8, Format = 2;
    bool KeepFormat = false;
    std::string Parms;
    // Statuses raised one by one after a successful OpenScanner (then no plate on SetImageStore);
    // with ImageAfterStatuses the image is written and its end raised after the last.
    std::vector<int32_t> OpenStatuses;
    bool ImageAfterStatuses = false;
    std::string WorkFolder, Store;

    // The image in the image store as the format says: 12-bit raw rows or an 8-bit bitmap.
    bool WriteImage() const
    {
        return Format == 1 ? WriteFakeRawPicture(Store, Width, Height) : WriteFakePicture(Store, Width, Height);
    }

private:
    void Call(const std::string& Text) { calls_.push_back(Text); }
    static int32_t Next(std::vector<int32_t>& Values)
    {
        const int32_t value = Values.front();
        if (Values.size() > 1) Values.erase(Values.begin());
        return value;
    }
    void RaiseInTurn(size_t Index)
    {
        Raise([this, Index] {
            if (Index < OpenStatuses.size()) {
                Status = OpenStatuses[Index];
                events_.DsdStatusEvent(Status);
                RaiseInTurn(Index + 1);
            } else if (ImageAfterStatuses && WriteImage()) {
                events_.DsdEndOfImage(1);
            }
        });
    }
    template <class F>
    void Raise(F Event)
    {
        QTimer::singleShot(0, &guard_, Event);
    }

    IDsdOcxEvents& events_;
    std::vector<std::string>& calls_;
    QObject guard_;
};

// Installs itself as the library's control factory while it lives: each control made is a
// TFakeDsdOcx set up by Script, recording into Calls.
class TFakeDsdOcxFactory {
public:
    TFakeDsdOcxFactory()
    {
        SetDsdOcxFactory([this](TObHandle, IDsdOcxEvents& Events) -> std::unique_ptr<IDsdOcx> {
            ++Made;
            auto control = std::make_unique<TFakeDsdOcx>(Events, Calls);
            if (Script) Script(*control);
            Control = control.get();
            return control;
        });
    }
    ~TFakeDsdOcxFactory() { SetDsdOcxFactory({}); }
    TFakeDsdOcxFactory(const TFakeDsdOcxFactory&) = delete;
    TFakeDsdOcxFactory& operator=(const TFakeDsdOcxFactory&) = delete;

    std::function<void(TFakeDsdOcx&)> Script;
    std::vector<std::string> Calls;
    // The control made last (it may be gone).
    TFakeDsdOcx* Control = nullptr;
    int Made = 0;
};

}  // namespace orbenta::MxSensDigora::test
