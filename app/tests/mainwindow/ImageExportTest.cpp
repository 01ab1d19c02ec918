// The image export of the main window: the "Export image" dialog behind the export commands and
// the tool box's export of a selection, the copy to the clipboard, and the folder export over the
// window's own storage. Every written file
// is judged by an independent tool: djpeg, ImageMagick's identify, tiffinfo, opj_decompress and
// dcmtk's dcmdump and dcmdjpeg.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/export/ImportExportImageUtils.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/GlobalMem.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "viewer/tools/ToolBoxForm.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::window_flow_test {
namespace {

class ImageExportTest : public PatientFlowsTest {
protected:
    // Imports a file made by ImageMagick and opens it in the image window.
    void ImportMade(const std::string& Name, const std::vector<std::string>& Convert, const std::string& Coder = "")
    {
        std::vector<std::string> tool{"convert"};
        tool.insert(tool.end(), Convert.begin(), Convert.end());
        tool.push_back(Coder + temp.PathOf(Name));
        std::vector<std::string> before;
        for (int i = 0; i < window->PhotoList()->Count(); ++i) before.push_back(window->PhotoList()->GetItem(i)->ImageId);
        Import(MakeFile(Name, tool));
        for (int i = 0; i < window->PhotoList()->Count(); ++i)
            if (std::find(before.begin(), before.end(), window->PhotoList()->GetItem(i)->ImageId) == before.end())
                window->OpenPhoto(i, true, false, false);
        ASSERT_NE(nullptr, window->ActiveImagePhoto()) << FirstBox();
    }
    // Runs an export command and types Path into its save dialog.
    void ExportThroughDialog(const char* Command, const std::string& Path)
    {
        ExportThroughDialog([&] { Item(Command)->trigger(); }, Path);
    }
    // Types Path into the save dialog that Start opens; the dialog's file filter to Filter.
    void ExportThroughDialog(const std::function<void()>& Start, const std::string& Path, std::string* Filter = nullptr)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            shown = true;
            EXPECT_EQ("Export image", dialog->windowTitle().toStdString());
            if (Filter != nullptr) *Filter = dialog->selectedNameFilter().toStdString();
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Path));
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog refused " << Path;
                dialog->reject();
            }
        });
        Start();
        EXPECT_TRUE(shown);
    }
    std::string Tool(const std::vector<std::string>& Args)
    {
        const auto result = testing_support::RunToolCapture(Args);
        EXPECT_EQ(0, result.ExitCode) << Args[0] << ": " << result.Output;
        return result.Output;
    }
    // The values of dcmdump's lines for the named attributes.
    std::map<std::string, std::string> DicomValues(const std::string& Path)
    {
        std::map<std::string, std::string> values;
        const std::string dump = Tool({"dcmdump", "-q", "-E", "+L", "-Un", Path});
        std::istringstream lines(dump);
        for (std::string line; std::getline(lines, line);) {
            const size_t hash = line.rfind('#');
            if (hash == std::string::npos || line.size() < 16) continue;
            std::istringstream tail(line.substr(hash + 1));
            std::string length, multiplicity, name;
            tail >> length >> multiplicity >> name;
            const size_t open = line.find('['), close = line.rfind(']');
            std::string value = open != std::string::npos && close != std::string::npos && close > open
                                    ? line.substr(open + 1, close - open - 1)
                                    : Trim(line.substr(14, hash - 14));
            if (!values.count(name)) values[name] = value;
        }
        return values;
    }
    void StampOff() { GdSettings->StampImagesEnabled = false; }
    std::string Read(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ImageExportTest, AnUnfilteredJpegExportIsTheStoredStreamAndTheStampAddsItsBand)
{
    StartWindow();
    OpenNewPatient("E1");
    ImportMade("gray.jpg", {"-size", "64x50", "gradient:black-white", "-type", "Grayscale"});
    int32_t kind = 0;
    const std::string stored = StoredBytes(*window->ActiveImagePhoto(), kind);
    ASSERT_EQ(1, kind) << "a JPEG file is stored as JPEG";

    StampOff();
    const std::string plain = temp.PathOf("plain.jpg");
    ExportThroughDialog("ExportOriginalItem", plain);
    EXPECT_EQ(stored, Read(plain)) << FirstBox();

    // The stamp makes a new picture: a fifth of the height more, the band black at the top.
    GdSettings->StampImagesEnabled = true;
    const std::string stamped = temp.PathOf("stamped.jpg");
    ExportThroughDialog("ExportOriginalItem", stamped);
    const orbenta::testing::TPnm image = Djpeg(Read(stamped));
    EXPECT_EQ(64, image.Width);
    EXPECT_EQ(60, image.Height);
    EXPECT_LT(image.Samples[63], 40) << "the band's corner is black";
    // The dialog remembers the folder and the extension for the next export.
    EXPECT_EQ(temp.Path().string(), window->ImageHost().ReadFoldersSetting("Settings", "LastExportPath", ""));
    EXPECT_EQ("jpg", window->ImageHost().ReadFoldersSetting("Settings", "LastExportExt", ""));
}

TEST_F(ImageExportTest, BitmapTiffAndJpeg2000ExportsDecodeWithTheirSizeAndDepth)
{
    StartWindow();
    OpenNewPatient("E2");
    ImportMade("g.jpg", {"-size", "48x30", "gradient:black-white", "-type", "Grayscale"});
    StampOff();
    const std::string bmp = temp.PathOf("out.bmp");
    ExportThroughDialog("ExportOriginalItem", bmp);
    EXPECT_EQ("48 30 8 Grayscale", Tool({"identify", "-format", "%w %h %z %[type]", bmp}));

    // "Compress TIFF image?": only Yes compresses; No still exports.
    for (const auto& [answerGiven, compression] :
         {std::pair{mrYes, std::string("LZW")}, std::pair{mrNo, std::string("None")}}) {
        answers = {answerGiven};
        boxes.clear();
        const std::string tif = temp.PathOf("out" + compression + ".tif");
        ExportThroughDialog("ExportDisplayedItem", tif);
        EXPECT_EQ(std::vector<std::string>{"Compress TIFF image?"}, boxes);
        const std::string info = Tool({"tiffinfo", tif});
        EXPECT_NE(std::string::npos, info.find("Image Width: 48 Image Length: 30")) << info;
        EXPECT_NE(std::string::npos, info.find("Bits/Sample: 8")) << info;
        EXPECT_NE(std::string::npos, info.find("Compression Scheme: " + compression)) << info;
    }

    const std::string jp2 = temp.PathOf("out.jp2");
    ExportThroughDialog("ExportOriginalItem", jp2);
    Tool({"opj_decompress", "-i", jp2, "-o", temp.PathOf("jp2.pgm")});
    EXPECT_EQ("48 30 8", Tool({"identify", "-format", "%w %h %z", temp.PathOf("jp2.pgm")}));
}

TEST_F(ImageExportTest, DicomExportsCarryTheClassificationAndNeverTheStamp)
{
    // The installation's organisation root for the instance UIDs.
    const std::string root = "1.2.826.0.1.3680043.10.4711";
    testing_support::WriteWholeFile(temp.PathOf("work/Orbenta.ini"), "[Dicom]\nDicomUidRoot=" + root + "\n");
    RestartProgram();
    OpenNewPatient("E3");
    window->CurrentPatient().Gender = "v";
    ImportMade("pan.jpg", {"-size", "80x40", "gradient:black-white", "-type", "Grayscale"});
    TPhotoData& pan = *window->ActiveImagePhoto();
    pan.ToothCodes = "pan";

    // The stored JPEG passes unchanged, lossy, for processing.
    StampOff();
    const std::string kept = temp.PathOf("kept.dcm");
    ExportThroughDialog("ExportOriginalItem", kept);
    auto v = DicomValues(kept);
    EXPECT_EQ("1.2.840.10008.1.2.4.50", v["TransferSyntaxUID"]) << FirstBox();
    EXPECT_EQ("1.2.840.10008.5.1.4.1.1.1.1.1", v["SOPClassUID"]);
    EXPECT_EQ("PX", v["Modality"]);
    EXPECT_EQ("PANORAMIC", v["PositionerType"]);
    EXPECT_EQ("U", v["ImageLaterality"]);
    EXPECT_EQ("F", v["PatientSex"]);
    EXPECT_EQ("Berg^Anna", v["PatientName"]);
    // The patient is named by the practice's number; its database key is one of its other IDs.
    const std::string key = window->CurrentPatient().GetPatientIDText();
    EXPECT_EQ("E3", v["PatientID"]);
    EXPECT_EQ(key, v["RETIRED_OtherPatientIDs"]);
    EXPECT_EQ("01", v["LossyImageCompression"]);
    EXPECT_EQ("40", v["Rows"]);
    for (const char* uid : {"SOPInstanceUID", "StudyInstanceUID", "SeriesInstanceUID"})
        EXPECT_EQ(root + ".", v[uid].substr(0, root.size() + 1)) << uid << " " << v[uid];

    // With the stamp switched on the file still has the image's own rows, now coded losslessly
    // from the pixels (the stamp option alone is dropped, so still for processing); the pixels
    // came out of the stored JPEG, so the file says they went through lossy compression.
    GdSettings->StampImagesEnabled = true;
    const std::string lossless = temp.PathOf("lossless.dcm");
    ExportThroughDialog("ExportOriginalItem", lossless);
    v = DicomValues(lossless);
    EXPECT_EQ("1.2.840.10008.1.2.4.70", v["TransferSyntaxUID"]);
    EXPECT_EQ("1.2.840.10008.5.1.4.1.1.1.1.1", v["SOPClassUID"]);
    EXPECT_EQ("40", v["Rows"]) << "no stamp band";
    EXPECT_EQ("80", v["Columns"]);
    EXPECT_EQ("01", v["LossyImageCompression"]);
    EXPECT_EQ("ISO_10918_1", v["LossyImageCompressionMethod"]);
    // dcmtk decodes the lossless pixels.
    Tool({"dcmdjpeg", lossless, temp.PathOf("plain.dcm")});
    Tool({"dcm2pnm", "+opn", "8", temp.PathOf("plain.dcm"), temp.PathOf("plain.pgm")});
    EXPECT_EQ("80 40", Tool({"identify", "-format", "%w %h", temp.PathOf("plain.pgm")}));

    // The displayed image is for presentation and marked as processed.
    const std::string shown = temp.PathOf("shown.dcm");
    ExportThroughDialog("ExportDisplayedItem", shown);
    v = DicomValues(shown);
    EXPECT_EQ("1.2.840.10008.5.1.4.1.1.1.1", v["SOPClassUID"]);
    EXPECT_EQ("DERIVED\\PRIMARY", v["ImageType"]);
    EXPECT_EQ("40", v["Rows"]);
    EXPECT_EQ("01", v["LossyImageCompression"]);

    // The teeth of an intra-oral image travel as coded anatomy, the social security number as a
    // further identifier of the patient.
    pan.ToothCodes = "11 21";
    window->CurrentPatient().Ssn = "123-45-6789";
    const std::string teeth = temp.PathOf("teeth.dcm");
    ExportThroughDialog("ExportOriginalItem", teeth);
    EXPECT_EQ("IO", DicomValues(teeth)["Modality"]);
    const std::string dump = Tool({"dcmdump", "-q", "+L", teeth});
    size_t at = 0;
    const std::vector<std::string> lines = {"(0008,2228) SQ", "(0008,0100) SH [T-54280]", "(0008,0102) SH [SRT]",
                                            "(0008,0104) LO [Maxillary right central incisor tooth]",
                                            "(0008,0100) SH [T-54290]",
                                            "(0008,0104) LO [Maxillary left central incisor tooth]",
                                            "(0010,0020) LO [E3]", "(0010,1000) LO [" + key + "]", "(0010,1002) SQ",
                                            "(0010,0020) LO [123-45-6789]", "(0010,0022) CS [TEXT]",
                                            "(0010,0020) LO [" + key + "]", "(0010,0021) LO [Orbenta]"};
    for (const std::string& line : lines) {
        at = dump.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << "\n" << dump;
    }

    // A colour photograph without teeth is a visible-light photograph coded as JPEG baseline.
    ImportMade("colour.bmp", {"-size", "30x20", "gradient:red-blue", "-type", "TrueColor"}, "BMP3:");
    StampOff();
    const std::string photo = temp.PathOf("photo.dcm");
    ExportThroughDialog("ExportOriginalItem", photo);
    v = DicomValues(photo);
    EXPECT_EQ("1.2.840.10008.5.1.4.1.1.77.1.4", v["SOPClassUID"]) << FirstBox();
    EXPECT_EQ("XC", v["Modality"]);
    EXPECT_EQ("NONE", v["PositionerType"]);
    EXPECT_EQ("1.2.840.10008.1.2.4.50", v["TransferSyntaxUID"]);
    EXPECT_EQ("3", v["SamplesPerPixel"]);
}

TEST_F(ImageExportTest, TheCopyCommandPutsTheDisplayedImageOnTheClipboard)
{
    StartWindow();
    OpenNewPatient("E4");
    ImportMade("c.jpg", {"-size", "40x24", "gradient:black-white", "-type", "Grayscale"});
    QGuiApplication::clipboard()->clear();
    Item("CopyItem")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(QSize(40, 24), copied.size()) << FirstBox();
    EXPECT_LT(qGray(copied.pixel(0, 0)), qGray(copied.pixel(0, 23))) << "upright: black at the top";
    const auto* status = window->findChild<QLabel*>("StatusTextPanel");
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(" Image copied to clipboard", status->text().toStdString());
}

// dicom3tools' dciodvfy checks each exported IOD against the standard, the intra-oral one with its
// coded teeth and a patient with a social security number, the photograph coded from its pixels
// as JPEG with half-width chroma (YBR_FULL_422). One finding remains and is allowed where it
// applies: a stored colour JPEG of full-width chroma, which passes unchanged and so is labelled
// YBR_FULL. Radiographs carry their patient orientation as dental images are viewed (dcmdump).
TEST_F(ImageExportTest, DciodvfyFindsEachIodCompleteButForTheKnownGaps)
{
    StartWindow();
    OpenNewPatient("E7");
    window->CurrentPatient().Ssn = "123-45-6789";
    ImportMade("iod.jpg", {"-size", "80x40", "gradient:black-white", "-type", "Grayscale"});
    TPhotoData& xray = *window->ActiveImagePhoto();
    xray.Display.XMuPerD = xray.Display.YMuPerD = 50;
    StampOff();
    struct TIod {
        const char* Codes;  // null: the colour photograph
        const char* Command;
        const char* Iod;
        const char* Allowed;      // the finding allowed
        const char* Orientation;  // Patient Orientation, empty where the IOD has none
    } iods[] = {{"pan", "ExportOriginalItem", "DXImageForProcessing", nullptr, "L\\F"},
                {"ceph", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "A\\F"},
                {"11 21", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "L\\F"},
                {"16 17", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "A\\F"},
                {"36", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "P\\F"},
                {"bwl", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "P\\F"},
                {"bwr", "ExportDisplayedItem", "DXImageForPresentation", nullptr, "A\\F"},
                {nullptr, "ExportDisplayedItem", "VLPhotographicImage", nullptr, ""},
                {nullptr, "ExportOriginalItem", "VLPhotographicImage", "<YBR_FULL>", ""}};
    bool photoShown = false;
    int number = 0;
    for (const TIod& iod : iods) {
        SCOPED_TRACE(iod.Iod + std::string(" ") + iod.Command + " " + (iod.Codes ? iod.Codes : "photo"));
        const std::string path = temp.PathOf("iod-" + std::to_string(++number) + ".dcm");
        if (iod.Codes != nullptr) {
            xray.ToothCodes = iod.Codes;
        } else if (!photoShown) {
            ImportMade("iod.bmp", {"-size", "30x20", "gradient:red-blue", "-type", "TrueColor"}, "BMP3:");
            photoShown = true;
        }
        ExportThroughDialog(iod.Command, path);
        const auto result = testing_support::RunToolCapture({"dciodvfy", path});
        ::testing::Test::RecordProperty("dciodvfy-" + std::to_string(number) + "-" + iod.Iod, result.Output);
        EXPECT_NE(std::string::npos, result.Output.find(iod.Iod)) << result.Output;
        std::istringstream lines(result.Output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Error", 0) != 0) continue;
            const bool known = iod.Allowed != nullptr && line.find(iod.Allowed) != std::string::npos;
            EXPECT_TRUE(known) << line;
        }
        const auto dumped = testing_support::RunToolCapture({"dcmdump", "+P", "PatientOrientation", path});
        const std::string expected = *iod.Orientation != 0 ? "(0020,0020) CS [" + std::string(iod.Orientation) + "]"
                                                           : std::string("(0020,0020) CS (no value available)");
        EXPECT_NE(std::string::npos, dumped.Output.find(expected)) << dumped.Output;
    }
}

// The tool box's selection exported through its own save dialog: the region as the window shows
// it, in the format of the typed extension, judged by ImageMagick, djpeg, opj_decompress and
// tiffinfo; the file carries the image's time; an extension the export does not write is refused.
TEST_F(ImageExportTest, TheToolBoxExportsTheSelectedRegionInTheTypedFormat)
{
    StartWindow();
    OpenNewPatient("E8");
    window->resize(1000, 700);
    ImportMade("sel.bmp", {"-size", "200x120", "gradient:white-black", "-colorspace", "Gray", "-type", "Palette", "-compress", "None"},
               "BMP3:");
    TO3BitmapWindow* shown = window->GetActiveImageWindow();
    ASSERT_NE(nullptr, shown);
    // Laid out at least as wide as the image, so that a pointer position names one pixel.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5)));
    Item("OpenMeasurementsItem")->trigger();
    TToolBoxForm* box = window->Tools()->MeasureToolBox();
    ASSERT_NE(nullptr, box);

    // A drag with the selection tool from pixel (20, 10) to (100, 70), rows counted from the top.
    const auto screenOf = [&](int32_t X, int32_t Row) {
        const TPoint from = shown->GetCalculator().ImageToScreen({X, Row});
        const TPoint to = shown->GetCalculator().ImageToScreen({X + 1, Row + 1});
        return QPoint((from.X + to.X) / 2, (from.Y + to.Y) / 2);
    };
    box->SelectTool(DrawItemSelection);
    const QPoint from = screenOf(20, 10), to = screenOf(100, 70);
    QTest::mousePress(shown, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, shown->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &move);
    QTest::mouseRelease(shown, Qt::LeftButton, {}, to);
    const auto* selection = dynamic_cast<const TAiSelection*>(box->CurrentItem());
    ASSERT_NE(nullptr, selection);
    // Annotation rows count from the bottom, as the bitmap's rows lie.
    const int32_t left = std::min(selection->P1.X, selection->P2.X);
    const int32_t top = 120 - std::max(selection->P1.Y, selection->P2.Y);
    const int32_t width = std::abs(selection->P2.X - selection->P1.X), height = std::abs(selection->P2.Y - selection->P1.Y);
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 30);
    // The window's displayed picture, which the region is cut from, as Qt's bitmap reader sees it.
    QImage displayed;
    {
        TLockedBlock dib(shown->GetDisplayedDib());
        TBitmapFileHeader file{};
        file.bfType = 0x4D42;
        file.bfSize = uint32_t(sizeof file + dib.Size());
        file.bfOffBits = uint32_t(sizeof file + DibHeaderAndPaletteSize(dib.Data()));
        QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
        bmp.append(reinterpret_cast<const char*>(dib.Data()), qsizetype(dib.Size()));
        displayed = QImage::fromData(bmp, "BMP");
    }
    ASSERT_EQ(QSize(200, 120), displayed.size());
    const auto shownGray = [&](int32_t X, int32_t Row) { return qGray(displayed.pixel(X, Row)); };

    const TPhotoData& image = *shown->PhotoData();
    const struct {
        const char* Name;
        int Tolerance;
    } files[] = {{"cut.bmp", 0}, {"cut.JPG", 6}, {"cut.jpc", 6}, {"cut.tif", 0}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        boxes.clear();
        const std::string path = temp.PathOf(file.Name);
        ExportThroughDialog([&] { box->ExportSelectionBtn->click(); }, path);
        ASSERT_TRUE(fs::exists(path)) << FirstBox();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        const std::string ext = LowerCase(fs::path(path).extension().string().substr(1));
        if (ext == "tif") {
            const std::string info = Tool({"tiffinfo", path});
            EXPECT_NE(std::string::npos, info.find("Compression Scheme: None")) << info;
        }
        const std::string picture = path + ".pgm";
        if (ext == "jpg") {
            Tool({"djpeg", "-grayscale", "-pnm", "-outfile", picture, path});
        } else if (ext == "jpc") {
            Tool({"opj_decompress", "-i", path, "-o", picture});
        } else {
            Tool({"convert", path, "-depth", "8", "pgm:" + picture});
        }
        const orbenta::testing::TPnm decoded = orbenta::testing::ReadPnm(picture);
        ASSERT_EQ(width, decoded.Width);
        ASSERT_EQ(height, decoded.Height);
        for (const int32_t row : {0, height / 2, height - 1})
            for (const int32_t x : {0, width - 1})
                EXPECT_NEAR(shownGray(left + x, top + row), decoded.At(x, row, 0), file.Tolerance) << x << "," << row;
        int64_t size = 0;
        TDateTime written = 0;
        HGLOBAL bytes = LoadFileToGlobalMem(path, size, written);
        ASSERT_NE(nullptr, bytes);
        GlobalFree(bytes);
        EXPECT_NEAR(image.CreatedTime, written, 1.5 / 86400) << "the image's time";
        // The next dialog starts where this one went, with its extension in lower case.
        EXPECT_EQ(temp.Path().string(), window->ImageHost().ReadFoldersSetting("Settings", "LastExportPath", ""));
        EXPECT_EQ(ext, window->ImageHost().ReadFoldersSetting("Settings", "LastExportExt", ""));
    }

    // The last extension picks the dialog's file type; one the export does not write is refused.
    std::string filter;
    boxes.clear();
    ExportThroughDialog([&] { box->ExportSelectionBtn->click(); }, temp.PathOf("cut.png"), &filter);
    EXPECT_EQ("TIFF image (*.tif) (*.tif *.tiff)", filter);
    EXPECT_FALSE(fs::exists(temp.PathOf("cut.png")));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unexpected: Unable to export to this Format:\r\n\r\n.png", boxes[0]);
}

// A file that cannot be written (here: into a folder of the kernel's, where no file can be made) is
// reported once, by the writer, with its reason and path; the export adds no second message.
TEST_F(ImageExportTest, AFailedWriteIsReportedOnceWithItsReason)
{
    StartWindow();
    OpenNewPatient("E9");
    ImportMade("w.jpg", {"-size", "40x24", "gradient:black-white", "-type", "Grayscale"});
    StampOff();
    for (const char* ext : {".jpg", ".dcm"}) {
        SCOPED_TRACE(ext);
        const std::string path = std::string("/sys/orbenta-export") + ext;
        boxes.clear();
        ExportThroughDialog("ExportOriginalItem", path);
        ASSERT_EQ(1u, boxes.size()) << FirstBox() << (boxes.size() > 1 ? "\n" + boxes[1] : "");
        const std::string& box = boxes[0];
        EXPECT_EQ(0u, box.rfind("Unexpected: Error writing image to file:\r\n", 0)) << box;
        EXPECT_EQ(box.size() - path.size() - 4, box.rfind("\r\n\r\n" + path)) << box;
        EXPECT_FALSE(fs::exists(path));
    }
    // The folder export likewise: one report, and the image is not among the written files.
    boxes.clear();
    TStringList results;
    window->ExportUtils().ExportImagesToFolder({window->ActiveImagePhoto()}, "/sys", {}, "jpg",
                                               TExportImageFilenameFormat::eifIds, results);
    EXPECT_EQ(0, results.Count());
    ASSERT_EQ(1u, boxes.size()) << FirstBox() << (boxes.size() > 1 ? "\n" + boxes[1] : "");
    EXPECT_EQ(0u, boxes[0].rfind("Unexpected: Error writing image to file:\r\n", 0)) << boxes[0];
}

// A practice that confines exports to a folder: a path outside it is refused in the dialog, and
// nothing is written there.
TEST_F(ImageExportTest, TheDialogKeepsTheUserInsideTheExportRootFolder)
{
    StartWindow();
    OpenNewPatient("E6");
    ImportMade("r.jpg", {"-size", "40x24", "gradient:black-white", "-type", "Grayscale"});
    const std::string inside = temp.PathOf("exports");
    fs::create_directories(inside);
    {
        const auto group = ObSettingsMgr->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS);
        group->WriteString("rootfolders", "imageexport", inside);
        group->UpdateFile();
    }
    const std::string outside = temp.PathOf("outside.jpg");
    boxes.clear();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(outside));
        static_cast<QDialog*>(dialog)->accept();
        EXPECT_TRUE(dialog->isVisible()) << "refused: the dialog stays";
        dialog->reject();
    });
    Item("ExportOriginalItem")->trigger();
    EXPECT_FALSE(fs::exists(outside));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(outside + "\r\n\r\nThe file is outside the root folder", boxes[0]);

    ExportThroughDialog("ExportOriginalItem", inside + "/inside.jpg");
    EXPECT_TRUE(fs::exists(inside + "/inside.jpg")) << FirstBox();
}

// Fifty images into a folder, one of them damaged in the database: the other 49 are written in
// list order, the damaged one is reported and skipped, nothing else is left in the folder.
TEST_F(ImageExportTest, AFolderExportSkipsAndReportsTheDamagedImage)
{
    StartWindow();
    const std::string patient = OpenNewPatient("E5");
    for (int i = 0; i < 50; ++i) {
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(32, 24, 8, size);
        ASSERT_NE(nullptr, dib);
        void* bits = DibGetBits(GlobalLock(dib));
        std::memset(bits, i * 5, 32 * 24);
        GlobalUnlock(dib);
        ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, 0, EncodeDate(2024, 1, 1) + i / 1440.0, "", ""))
            << FirstBox();
    }
    ASSERT_EQ(50, window->PhotoList()->Count());
    const std::string damaged = IdKeyToStr(window->PhotoList()->GetItem(17)->ImageId);
    const std::string other = IdKeyToStr(window->PhotoList()->GetItem(3)->ImageId);
    // What a crash leaves, written by an independent client while the program is closed.
    StopWindow();
    EXPECT_EQ("", fbtest::IsqlExecute(DatabaseFile(), "update IMAGE set IMAGEDATA = (select IMAGEDATA from IMAGE "
                                                      "where IMAGEID=" + other + ") where IMAGEID=" + damaged + ";"));
    RestartProgram();
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    ASSERT_EQ(50, window->PhotoList()->Count());

    const std::string folder = temp.PathOf("folder");
    fs::create_directories(folder);
    std::vector<TPhotoData*> photos;
    int damagedRow = -1;
    for (int i = 0; i < 50; ++i) {
        photos.push_back(window->PhotoList()->GetItem(i));
        if (IdKeyToStr(photos.back()->ImageId) == damaged) damagedRow = i;
    }
    ASSERT_GE(damagedRow, 0);
    boxes.clear();
    TStringList results;
    // The folder as a user picks it, with its trailing separator.
    window->ExportUtils().ExportImagesToFolder(photos, folder + "/", {}, "jpg", TExportImageFilenameFormat::eifIds,
                                               results);

    ASSERT_EQ(49, results.Count());
    int row = 0;
    for (int i = 0; i < 49; ++i, ++row) {
        if (row == damagedRow) ++row;
        EXPECT_EQ(photos[row], results.Objects(i)) << "list order";
        const std::string path = results[i].substr(results[i].find('|') + 1);
        EXPECT_EQ(fs::path(folder), fs::path(path).parent_path());
        EXPECT_EQ("32 24", Tool({"identify", "-format", "%w %h", path}));
    }
    EXPECT_EQ(49, std::distance(fs::directory_iterator(folder), fs::directory_iterator()))
        << "no partial or temporary file";
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find("Unexpected: Error loading image " +
                                                   ExportImageName(*photos[damagedRow])))
        << boxes.back();
}

}  // namespace
}  // namespace orbenta::window_flow_test
