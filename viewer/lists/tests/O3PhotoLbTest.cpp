/*
 * Checks a photo list box by painting it and reading pixels back, and tests its captions, order,
 * ownership, mouse input and drag data. Records get thumbnails of one known colour, so the box
 * around that colour gives the drawn size and place. The fixture owns the records and the list
 * holds raw pointers to them, except in the ownership test. Painting and geometry checks call Grab
 * first, because it handles the pending events that lay out the items. The display settings are
 * shared by the whole process and are reset around each test.
 */
#include "viewer/lists/O3PhotoLb.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DataTag.h"
#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

// A 24-bit DIB of one colour.
HGLOBAL SolidDib(int Width, int Height, QRgb Colour)
{
    size_t size = 0;
    HGLOBAL handle = DibCreateHandle(Width, Height, 24, 0, size);
    // The pixels follow the header directly, since a 24-bit DIB made here has no colour table.
    auto* bits = static_cast<uint8_t*>(GlobalLock(handle)) + sizeof(TBitmapInfoHeader);
    // DIB rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes, and (30 + 3) & ~3
    // gives 32.
    const int rowBytes = (Width * 3 + 3) & ~3;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* pixel = bits + y * rowBytes + x * 3;
            // The bytes of a 24-bit DIB pixel run blue, green, red.
            pixel[0] = uint8_t(qBlue(Colour));
            pixel[1] = uint8_t(qGreen(Colour));
            pixel[2] = uint8_t(qRed(Colour));
        }
    GlobalUnlock(handle);
    return handle;
}

// An 8-bit gray DIB of one level.
HGLOBAL GrayDib(int Width, int Height, uint8_t Level)
{
    size_t size = 0;
    HGLOBAL handle = DibCreateGrayHandle(Width, Height, 8, size);
    auto* dib = static_cast<uint8_t*>(GlobalLock(handle));
    // An 8-bit DIB has 256 palette entries of 4 bytes between the header and the pixels.
    const size_t header = sizeof(TBitmapInfoHeader) + 256 * 4;
    // Fills all that follows the palette, row padding included, so no row width needs to be worked
    // out.
    std::memset(dib + header, Level, size - header);
    GlobalUnlock(handle);
    return handle;
}

// A tag that tells when the record holding it let it go, that is, was freed.
class TLifeTag : public IDataTag {
public:
    // The flag is held by reference and must outlive the tag. The count starts at 0, so the first
    // holder's _AddRef makes it 1 and that holder's release frees the tag.
    explicit TLifeTag(bool& Freed) : freed_(Freed) {}
    HRESULT QueryInterface(const TGUID&, void** Obj) override
    {
        *Obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return ++count_; }
    int32_t _Release() override
    {
        if (--count_ == 0) {
            freed_ = true;
            delete this;
            // A literal 0, because count_ went with the object.
            return 0;
        }
        return count_;
    }

private:
    bool& freed_;
    int32_t count_ = 0;
};

// Created counts days, with the time of day as the fraction. Without a thumbnail handle the record
// stays without one, which the caption-only test relies on.
std::unique_ptr<TPhotoData> Record(const std::string& ImageId, TDateTime Created, HGLOBAL Thumbnail = nullptr)
{
    auto photo = TPhotoData::CreateFor("p1", ImageId, 0, nullptr);
    photo->CreatedTime = Created;
    if (Thumbnail) photo->SetThumbnail(Thumbnail, int32_t(GlobalSize(Thumbnail)));
    return photo;
}

// The bounding box of the pixels of one colour inside Area; empty when there are none.
QRect ColourBox(const QImage& Image, const QRect& Area, QRgb Colour)
{
    // Starts null, and uniting a null rectangle with another gives the other. Two far-apart pixels
    // already stretch the box, so its size tells the extent of a colour, not that the area is
    // filled.
    QRect box;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if ((Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    return box;
}

// The language and tooth tables are set up once for the suite, the settings and the list anew for
// each test.
class PhotoListBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        // The language manager is global, so it is only filled when nothing in this process has
        // activated it yet.
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
        }
        // Comes after the language is active, since it is built from the language manager;
        // TearDownTestSuite frees it.
        CreateToothUtilsGlb(*GlobalLangManager);
    }
    static void TearDownTestSuite() { FreeToothUtilsGlb(); }

    void SetUp() override
    {
        // Starts from the defaults, so that no test depends on settings left by another.
        PhotoListSettings() = TPhotoListSettings();
        PhotoListSettings().UseResampling = false;  // nearest neighbour: drawn colours stay exact
        // Wide enough to leave a margin beside a 96 pixel thumbnail, which the centring and
        // background checks need.
        List.resize(140, 600);
        List.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    }
    void TearDown() override { PhotoListSettings() = TPhotoListSettings(); }

    // The list as painted now.
    QImage Grab()
    {
        // Lets queued layout and repaint work finish, so the picture and a later ItemRect agree.
        QApplication::processEvents();
        return List.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Given in viewport coordinates, the same as the picture from Grab, so it can index pixels
    // directly.
    QRect ItemRect(int Index) { return List.visualRect(List.model()->index(Index, 0)); }
    int TextHeight() const { return QFontMetrics(List.font()).height(); }

    // Records owned here; the list does not own them unless a test says so.
    std::vector<std::unique_ptr<TPhotoData>> Records;
    TPhotoData* Keep(std::unique_ptr<TPhotoData> Photo)
    {
        Records.push_back(std::move(Photo));
        // The pointer stays good as Records grows, because only the unique_ptrs move, not the
        // records.
        return Records.back().get();
    }

    // Declared after Records and so destroyed before it; the list never outlives the records it
    // points to.
    TO3PhotoListBox List;
};

TEST_F(PhotoListBoxTest, ThumbnailIsFittedToThumbWidthAndCentred)
{
    struct TCase {
        int Width, Height, DrawnWidth, DrawnHeight;
    };
    // The longer side becomes 96: 300x200 gives 200 * 96 / 300 = 64, and 50x40 is enlarged to
    // 76.8, rounded to 77. A width of 10 by 1000 would come to 0.96, yet 2 pixels are expected, so
    // a very thin image stays visible.
    const TCase cases[] = {{300, 200, 96, 64}, {10, 1000, 2, 96}, {50, 40, 96, 77}, {200, 300, 64, 96}};
    const QRgb red = qRgb(255, 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        // Empties the list so that item 0 is this case's record; the earlier records live on in
        // Records.
        List.Clear();
        List.AddItem(Keep(Record("a", 45000, SolidDib(c.Width, c.Height, red))));
        const QImage image = Grab();
        const QRect item = ItemRect(0);
        // Two caption lines and 4 pixels are added to the thumbnail's drawn height, not to a fixed
        // 96, so items differ in height.
        EXPECT_EQ(item.height(), 2 * TextHeight() + c.DrawnHeight + 4);
        const QRect drawn = ColourBox(image, item, red);
        EXPECT_EQ(drawn.size(), QSize(c.DrawnWidth, c.DrawnHeight));
        EXPECT_EQ(drawn.top(), item.top());
        EXPECT_EQ(drawn.left() - item.left(), (item.width() - c.DrawnWidth) / 2);
        // Beside the thumbnail the item shows the background colour.
        EXPECT_EQ(image.pixel(item.left(), item.top()) & 0xFFFFFF, 0u);
    }
}

TEST_F(PhotoListBoxTest, ThumbWidthSetsTheLongerSide)
{
    List.AddItem(Keep(Record("a", 45000, SolidDib(300, 200, qRgb(0, 0, 255)))));
    // Set after the item was added, so existing items must be fitted again: 200 * 60 / 300 = 40.
    List.SetThumbWidth(60);
    const QImage image = Grab();
    EXPECT_EQ(ColourBox(image, ItemRect(0), qRgb(0, 0, 255)).size(), QSize(60, 40));
}

TEST_F(PhotoListBoxTest, ItemWithoutThumbnailHasOnlyItsCaption)
{
    List.AddItem(Keep(Record("a", 45000)));
    // The picture is not needed; the call is there to have the item laid out before its height is
    // read.
    Grab();
    EXPECT_EQ(ItemRect(0).height(), 2 * TextHeight() + 4);
}

TEST_F(PhotoListBoxTest, DisplaySettingsOfTheImageAreApplied)
{
    // Dated one day later than the inverted record, so the newest-first order puts it at index 0.
    TPhotoData* plain = Keep(Record("a", 45001, GrayDib(40, 40, 50)));
    TPhotoData* inverted = Keep(Record("b", 45000, GrayDib(40, 40, 50)));
    inverted->SetFlag(PhotoFlagInvert, true);
    List.AddItem(plain);
    List.AddItem(inverted);
    QImage image = Grab();
    // Only the thumbnail area: the caption's smoothed text has gray pixels of its own.
    const auto thumbnailArea = [this](int Index) { return QRect(ItemRect(Index).topLeft(), QSize(ItemRect(Index).width(), 96)); };
    EXPECT_EQ(ColourBox(image, thumbnailArea(0), qRgb(50, 50, 50)).size(), QSize(96, 96));
    // Inverting level 50 gives 255 - 50 = 205.
    EXPECT_EQ(ColourBox(image, thumbnailArea(1), qRgb(205, 205, 205)).size(), QSize(96, 96));

    // A changed display setting shows once the list is told.
    plain->SetFlag(PhotoFlagInvert, true);
    List.RefreshItem(plain);
    image = Grab();
    EXPECT_EQ(ColourBox(image, thumbnailArea(0), qRgb(205, 205, 205)).size(), QSize(96, 96));
}

TEST_F(PhotoListBoxTest, StatusMarkAndCaptionBandArePainted)
{
    TPhotoData* photo = Keep(Record("a", 45000, SolidDib(96, 96, qRgb(0, 0, 255))));
    photo->ImageStatus = 500;  // attention: red
    photo->SetNotes("apex");
    // The older date puts this record second, and its status is left as created, so it must show
    // no red mark.
    TPhotoData* other = Keep(Record("b", 44000, SolidDib(96, 96, qRgb(0, 0, 255))));
    List.AddItem(photo);
    List.AddItem(other);
    // Selects the second item so that the first is painted in the normal colours and both band
    // colours can be checked in one picture.
    List.SetItemIndex(1);
    const QImage image = Grab();
    const QRect item = ItemRect(0);

    // The mark covers (left + 1, top + 1) to (left + 7, top + 7).
    EXPECT_EQ(ColourBox(image, item, qRgb(255, 0, 0)), QRect(item.left() + 1, item.top() + 1, 7, 7));
    EXPECT_TRUE(ColourBox(image, ItemRect(1), qRgb(255, 0, 0)).isEmpty());

    // The band: the last two text lines and 4 pixels, in the window colour (highlight when
    // selected), with text on both halves of line 1 and on the left of line 2.
    const int h = TextHeight();
    // QRect::bottom() is the last row inside, hence the + 1. With a text height of 16 the band is
    // 36 rows tall and ends exactly on the item's last row.
    const QRect band(item.left(), item.bottom() + 1 - 2 * h - 4, item.width(), 2 * h + 4);
    const QPalette palette = List.palette();
    const QRgb window = palette.color(QPalette::Active, QPalette::Window).rgb();
    const QRgb text = palette.color(QPalette::Active, QPalette::WindowText).rgb();
    // Sampled in the lower right corner, where no text is expected to reach.
    EXPECT_EQ(image.pixel(band.right() - 1, band.bottom()), window);
    // The row just above the band must still be thumbnail blue, so the band does not cover the
    // image.
    EXPECT_EQ(image.pixel(item.center().x(), band.top() - 1), qRgb(0, 0, 255));
    const int mid = band.left() + band.width() / 2;
    // Looks only for some pixels of the pure text colour, as smoothed letter edges blend with the
    // background.
    EXPECT_FALSE(ColourBox(image, QRect(band.left(), band.top(), mid - band.left(), h), text).isEmpty());
    EXPECT_FALSE(ColourBox(image, QRect(mid, band.top(), band.right() - mid, h), text).isEmpty());
    EXPECT_FALSE(ColourBox(image, QRect(band.left(), band.top() + h, mid - band.left(), h), text).isEmpty());
    // Nothing on the right of line 2: no cloud-analysis badge.
    EXPECT_TRUE(ColourBox(image, QRect(mid, band.top() + h, band.right() - mid, h), text).isEmpty());

    const QRect selected = ItemRect(1);
    const QRgb highlight = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    EXPECT_EQ(image.pixel(selected.right() - 1, selected.bottom()), highlight);
}

// Calls PhotoCaption directly, without painting, so each case can pass its own settings.
TEST_F(PhotoListBoxTest, CaptionTexts)
{
    struct TCase {
        const char* Name;
        std::string Notes;
        uint32_t Flags;
        bool ToothPos, ShowNotes, ShowId, ShowDate, Detail, Thumbnail;
        TSecondOpinionDataState Analysis;
        TPhotoCaption Expected;
    };
    using S = TSecondOpinionDataState;
    const TCase cases[] = {
        {"notes on line 2", "first\r\nsecond", 0, false, true, true, true, false, true, S::sodastNone,
         {"v7", "2023-03-15", "first", "", false}},
        {"tooth position hides notes", "first", 0, true, true, true, true, false, true, S::sodastNone,
         {"v7", "2023-03-15 !", "11 21", "", false}},
        {"notes switched off", "first", 0, false, false, true, true, false, true, S::sodastNone,
         {"v7", "2023-03-15 !", "", "", false}},
        {"print markers", "", PhotoFlagBatchPrint | PhotoFlagPrintWide, false, true, true, true, false, true,
         S::sodastNone, {"v7", "2023-03-15 *<>", "", "", false}},
        {"markers alone", "first", PhotoFlagBatchPrint, false, false, false, false, false, true, S::sodastNone,
         {"", "!*", "", "", false}},
        {"no thumbnail", "first", 0, true, true, true, true, false, false, S::sodastNone,
         {"v7", "2023-03-15 !", "err: no thumbnail", "", false}},
        {"detail form", "first", 0, false, true, false, false, true, true, S::sodastNone,
         {"v7", "2023-03-15", "11 21", "18:00:00", false}},
        {"error badge struck out", "", 0, false, true, true, true, false, true, S::sodastImageAnalyzeError,
         {"v7", "2023-03-15", "", "AI", true}},
        {"queued badge", "", 0, false, true, true, true, false, true, S::sodastQueued,
         {"v7", "2023-03-15", "", "..AI", false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Day 45000 is 2023-03-15 and the fraction .75 is 18:00:00, the time expected in the
        // detail form.
        auto photo = Record("x", 45000.75);
        photo->VNumber = 7;
        photo->SetNotes(c.Notes.c_str());
        photo->SetFlags(c.Flags);
        photo->ToothCodes = "11 21";
        photo->SecondOpinion->State = c.Analysis;
        TPhotoListSettings settings;
        settings.CaptionToothPos = c.ToothPos;
        settings.CaptionNotes = c.ShowNotes;
        settings.CaptionPhotoId = c.ShowId;
        settings.CaptionCreatedDate = c.ShowDate;
        const TPhotoCaption caption = PhotoCaption(*photo, settings, c.Detail, c.Thumbnail);
        EXPECT_EQ(caption.Line1Left, c.Expected.Line1Left);
        EXPECT_EQ(caption.Line1Right, c.Expected.Line1Right);
        EXPECT_EQ(caption.Line2Left, c.Expected.Line2Left);
        EXPECT_EQ(caption.Line2Right, c.Expected.Line2Right);
        EXPECT_EQ(caption.Line2RightStruck, c.Expected.Line2RightStruck);
    }
}

TEST_F(PhotoListBoxTest, SortedNewestFirstThenGreaterImageId)
{
    TPhotoData* old = Keep(Record("0000000005", 44000));
    // Same time as the next record, so the image ID decides. The zero padding makes text order
    // match number order: 10 ranks above 9 and comes first.
    TPhotoData* sameA = Keep(Record("0000000010", 45000));
    TPhotoData* sameB = Keep(Record("0000000009", 45000));
    TPhotoData* newest = Keep(Record("0000000001", 46000));
    // Added in mixed order, so the expected result cannot come from the order of adding.
    for (TPhotoData* photo : {sameB, old, newest, sameA}) List.AddItem(photo);
    const std::vector<TPhotoData*> expected{newest, sameA, sameB, old};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(List.GetItem(i), expected[size_t(i)]) << i;

    // An unsorted list keeps the order of adding; InsertItem places where it is told.
    TO3PhotoListBox unsorted;
    unsorted.SetSorted(false);
    for (TPhotoData* photo : {sameB, old, newest}) unsorted.AddItem(photo);
    // Takes position 1 and pushes the two later records down; a sorted list would choose the place
    // itself.
    EXPECT_EQ(unsorted.InsertItem(1, sameA), 1);
    const std::vector<TPhotoData*> unsortedExpected{sameB, sameA, old, newest};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(unsorted.GetItem(i), unsortedExpected[size_t(i)]) << i;
}

// RemoveItem hands the record back to the caller, while DeleteItem, Clear and the list's
// destructor free it when OwnsPhotoData is set. Each way has its own flag, set through the tag
// once the record is gone.
TEST_F(PhotoListBoxTest, OwningListFreesOnlyWhatItDeletes)
{
    bool removedFreed = false, deletedFreed = false, clearedFreed = false, destroyedFreed = false;
    auto tagged = [](bool& Freed) {
        auto photo = Record("a", 45000);
        photo->SetDataTag(new TLifeTag(Freed));
        // Released from the unique_ptr, so the list or the test must free the record; a second
        // owner would free it twice.
        return photo.release();
    };
    {
        TO3PhotoListBox owning;
        owning.OwnsPhotoData = true;
        TPhotoData* removed = tagged(removedFreed);
        TPhotoData* deleted = tagged(deletedFreed);
        owning.AddItem(removed);
        owning.AddItem(deleted);
        int index = -1;
        ASSERT_TRUE(owning.Find(removed, index));
        owning.RemoveItem(index);
        EXPECT_FALSE(removedFreed);
        // A failed Find also resets the index to -1, so an old position cannot be used by mistake.
        EXPECT_FALSE(owning.Find(removed, index));
        EXPECT_EQ(index, -1);
        delete removed;
        EXPECT_TRUE(removedFreed);

        ASSERT_TRUE(owning.Find(deleted, index));
        owning.DeleteItem(index);
        EXPECT_TRUE(deletedFreed);
        EXPECT_EQ(owning.Count(), 0);

        owning.AddItem(tagged(clearedFreed));
        owning.Clear();
        EXPECT_TRUE(clearedFreed);
        // Left in the list on purpose: the end of the scope runs the destructor, which has to free
        // it.
        owning.AddItem(tagged(destroyedFreed));
    }
    EXPECT_TRUE(destroyedFreed);

    // A list that does not own its records never frees them.
    bool keptFreed = false;
    // Declared after the flag and so destroyed first; the tag still writes to the flag when the
    // record is freed at the end of the test.
    std::unique_ptr<TPhotoData> kept(tagged(keptFreed));
    {
        TO3PhotoListBox borrowing;
        borrowing.AddItem(kept.get());
        // The same record may be in the list twice. The steps below then go through deleting,
        // clearing and destroying, none of which may free it.
        borrowing.AddItem(kept.get());
        borrowing.DeleteItem(0);
        borrowing.Clear();
        borrowing.AddItem(kept.get());
    }
    EXPECT_FALSE(keptFreed);
}

TEST_F(PhotoListBoxTest, ClickSelectsAndDoubleClickOpens)
{
    // Each record is a day older than the one before, so list positions match the indexes in
    // Records.
    for (int i = 0; i < 3; ++i) List.AddItem(Keep(Record("a" + std::to_string(i), 45000 - i, SolidDib(30, 30, qRgb(9, 9, 9)))));
    int changes = 0;
    std::vector<int> opened;
    List.OnSelectionChange = [&] { ++changes; };
    List.OnOpen = [&](int Index) { opened.push_back(Index); };
    Grab();
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, ItemRect(1).center());
    EXPECT_EQ(List.ItemIndex(), 1);
    EXPECT_EQ(List.CurrentPhoto(), Records[1].get());
    EXPECT_EQ(changes, 1);
    // A double click: the first click, then the second press that the toolkit reports as double.
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, ItemRect(2).center());
    QTest::mouseDClick(List.viewport(), Qt::LeftButton, {}, ItemRect(2).center());
    // The two single clicks before it opened nothing; only the double press reports an index.
    EXPECT_EQ(opened, std::vector<int>{2});

    // Typing does not jump to an item.
    List.SetItemIndex(0);
    // "a2" is the image ID of the last item, so a search by typing would have a target to jump to.
    QTest::keyClicks(&List, "a2");
    EXPECT_EQ(List.ItemIndex(), 0);
    EXPECT_EQ(List.SelectedPhotos(), std::vector<TPhotoData*>{Records[0].get()});
}

TEST_F(PhotoListBoxTest, DragHandsOverTheRecordOnlyInThisProcess)
{
    TPhotoData* photo = Keep(Record("a", 45000, SolidDib(30, 30, qRgb(9, 9, 9))));
    List.AddItem(photo);
    const QModelIndex index = List.model()->index(0, 0);
    ASSERT_TRUE(List.model()->flags(index) & Qt::ItemIsDragEnabled);
    // The model's mimeData returns an object that the caller owns.
    std::unique_ptr<QMimeData> data(List.model()->mimeData({index}));
    ASSERT_TRUE(data);
    EXPECT_EQ(DraggedPhoto(data.get()), photo);

    // The same format from elsewhere carries no record.
    QMimeData foreign;
    // Copies the bytes exactly, so the refusal shows that the payload alone is not enough to get a
    // record.
    foreign.setData(TPhotoDragData::MimeType, data->data(TPhotoDragData::MimeType));
    EXPECT_EQ(DraggedPhoto(&foreign), nullptr);
    EXPECT_EQ(DraggedPhoto(nullptr), nullptr);

    // A record no longer in its list, or from a list gone, is not handed over.
    List.RemoveItem(0);
    // The record itself is still alive in Records and the drag data has not changed; the refusal
    // rests on the list no longer holding the record at the time of asking.
    EXPECT_EQ(DraggedPhoto(data.get()), nullptr);
    std::unique_ptr<QMimeData> orphan;
    {
        TO3PhotoListBox gone;
        gone.AddItem(photo);
        // The drag data is kept beyond the list's scope, so the lookup must notice that the list
        // is gone and not reach into it.
        orphan.reset(gone.model()->mimeData({gone.model()->index(0, 0)}));
    }
    EXPECT_EQ(DraggedPhoto(orphan.get()), nullptr);

    // A multi-selection list starts no drag.
    List.AddItem(photo);
    List.SetMultiSelect(true);
    EXPECT_FALSE(List.model()->flags(List.model()->index(0, 0)) & Qt::ItemIsDragEnabled);
}

}  // namespace
}  // namespace orbenta
