/*
 * Draws a clickable tooth chart and opens a patient's images from it. The first resize or paint
 * loads the items from the settings and places them; UpdateToothSelection then matches the current
 * patient's images to the items by tooth code and fills the status mask. Painting colours an item
 * by whether it has matches, and a click leads through HitTest to an image menu or a properties
 * menu. The items are shared by all these steps and keep plain pointers to image records, so the
 * selection must be updated after the items are loaded and whenever the patient's records change.
 */
#include "viewer/status/O3ToothSelect.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DbPhotoItems.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/status/ToothSelDlg.h"
#include "viewer/status/ToothSelectHost.h"

namespace orbenta {

namespace {

const char* const SettingsName = "obcontrols";
const char* const Section = "ToothSelect";
// Mask positions 1 to 42 count images per tooth position; the rest are class counters.
constexpr size_t ToothMaskPositions = 42;
// "All" lays out a 3 x 3 area for more images than a 2 x 2 one holds.
constexpr int32_t SmallAllLayout = 6;
constexpr int32_t LargeAllLayout = 11;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The lowest byte is red: 0x000000FF gives pure red and 0x00FF0000 pure blue. The top byte is
// ignored.
QColor ColorOf(uint32_t Value) { return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF)); }

// The text between the next two double quotes of Rest, which moves past them; empty (Rest kept)
// without a pair of quotes.
std::string NextQuoted(std::string_view& Rest)
{
    // For the rest `"1" "11" 00FFFFFF` the first call returns 1 and leaves ` "11" 00FFFFFF`, the
    // second returns 11 and leaves the colour.
    const size_t open = Rest.find('"');
    if (open == std::string_view::npos) return {};
    const size_t close = Rest.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    std::string text(Rest.substr(open + 1, close - open - 1));
    Rest.remove_prefix(close + 1);
    return text;
}

// The "$" prefix makes StrToInt read hexadecimal digits, matching the IntToHex output of
// FormatSelToothValue.
uint32_t HexColor(std::string_view Text) { return static_cast<uint32_t>(StrToInt("$" + std::string(Text))); }

std::string ShortDate(TDateTime Value)
{
    const TFormatSettings settings = ProgramFormatSettings();
    return FormatDateTime(settings.ShortDateFormat, Value, settings);
}

std::unique_ptr<TSelTooth> NewTooth(const std::string& Caption, const std::string& Name)
{
    auto tooth = std::make_unique<TSelTooth>();
    tooth->Caption = Caption;
    tooth->Name = Name;
    return tooth;
}

}  // namespace

// The list owns its items through pointers, so a returned reference stays valid when later items
// are added, until the list is cleared.
TSelTooth& TSelToothList::Add(std::unique_ptr<TSelTooth> Tooth)
{
    items_.push_back(std::move(Tooth));
    return *items_.back();
}

const char* SelToothListName(TSelToothListId List)
{
    // The order must follow TSelToothListId, with the four quadrants first. The names are also
    // parts of the stored keys, such as ToothTL1, so renaming one orphans the settings already
    // saved.
    static const char* const names[SelToothListCount] = {"TL", "TR", "BL", "BR", "BWL", "BWR"};
    return names[static_cast<int>(List)];
}

std::string FormatSelToothValue(const TSelTooth& Tooth)
{
    // Caption 1, name 11, white without images and red with them give `"1" "11" 00FFFFFF
    // 000000FF`. ParseSelToothValue depends on this order.
    return "\"" + Tooth.Caption + "\" \"" + Tooth.Name + "\" " + IntToHex(Tooth.NoMatchColor, 8) + " " +
           IntToHex(Tooth.MatchColor, 8);
}

void ParseSelToothValue(const std::string& Value, TSelTooth& Tooth)
{
    // Everything is parsed into locals first, so a colour that StrToInt rejects raises before
    // Tooth has been changed.
    std::string_view rest(Value);
    std::string caption = NextQuoted(rest);
    std::string name = NextQuoted(rest);
    const std::string colours = Trim(rest);
    const size_t blank = colours.find(' ');
    const uint32_t noMatch = HexColor(std::string_view(colours).substr(0, blank));
    // With no blank between the colours, the first one took the whole text and the second is
    // converted from an empty text.
    const uint32_t match = HexColor(blank == std::string::npos ? std::string() : Trim(colours.substr(blank + 1)));
    Tooth.Caption = std::move(caption);
    Tooth.Name = std::move(name);
    Tooth.NoMatchColor = noMatch;
    Tooth.MatchColor = match;
}

TO3ToothSelect::TO3ToothSelect(IToothSelectHost& Host, QWidget* Parent) : QWidget(Parent), host_(Host)
{
    setObjectName("ToothSelect");
}

TO3ToothSelect::~TO3ToothSelect() = default;

// The order matters twice: later items are painted over earlier ones, and HitTest returns the
// first match. The pointers are valid until the items are next loaded, so callers fetch them
// afresh instead of keeping them.
std::vector<TSelTooth*> TO3ToothSelect::AllItems() const
{
    std::vector<TSelTooth*> items;
    for (const TSelToothList& list : lists_)
        for (int i = 0; i < list.Count(); ++i) items.push_back(&list.Items(i));
    if (pan_) items.push_back(pan_.get());
    if (ceph_) items.push_back(ceph_.get());
    return items;
}

// ---------------------------------------------------------------------------------------------
// Images and the status mask

void TO3ToothSelect::UpdateToothSelection(std::string& StatusMask)
{
    // A shorter mask is padded with '0' and a longer one keeps its length. The fill below then
    // resets the 42 tooth positions; class counters already in the mask keep their values.
    if (StatusMask.size() < size_t(StatMaskLength)) StatusMask.resize(StatMaskLength, '0');
    std::fill_n(StatusMask.begin(), ToothMaskPositions, '0');
    const std::vector<TSelTooth*> items = AllItems();
    std::vector<std::string> names;
    for (TSelTooth* item : items) {
        item->Images.clear();
        // The blanks on both sides make the search match whole codes: " 11 " is found in " 11 12
        // ", while a name of 1 is not. Entry k belongs to items[k], so the two vectors must stay
        // parallel.
        names.push_back(" " + LowerCase(item->Name) + " ");
    }
    // Without a patient the items stay without images and the tooth positions stay '0'.
    if (TPatientData* patient = host_.CurrentPatient()) {
        const std::unique_ptr<TObjStringList> sorted = patient->Photos.GetSortedList();
        for (int i = 0; i < sorted->Count(); ++i) {
            auto* photo = static_cast<TPhotoData*>(sorted->Objects(i));
            if (!photo) continue;
            if (!ToothUtilsGlb) throw Exception("UpdateToothSelection: ToothUtilsGlb not assigned");
            // The same mapped codes feed the mask and the item search, so both agree on which
            // tooth an image shows.
            const std::string codes = ToothUtilsGlb->MapDeciduousToChart(LowerCase(photo->ToothCodes));
            const std::string search = " " + codes + " ";
            setstatmaskindicators(codes, StatusMask);
            // An image with several codes joins several items. Its entries follow the order of the
            // sorted list, which the menus later walk backwards.
            for (size_t k = 0; k < items.size(); ++k)
                if (search.find(names[k]) != std::string::npos)
                    items[k]->Images.push_back({ShortDate(photo->CreatedTime), photo});
        }
    }
    update();
}

void TO3ToothSelect::RefreshTeeth()
{
    // Callers that don't need the mask use this; the scratch mask is thrown away. The repaint is
    // immediate, where UpdateToothSelection merely schedules one.
    std::string scratch;
    UpdateToothSelection(scratch);
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TO3ToothSelect::LoadDefaults()
{
    for (TSelToothList& list : lists_) list.Clear();
    // Index 0 is the tooth next to the midline, as PlaceItems counts outwards from there. The
    // third item of BL therefore has the caption 3 and the name 43.
    const char* const quadrants[] = {"1", "2", "4", "3"};  // TL, TR, BL, BR
    for (int q = 0; q < 4; ++q)
        for (int i = 1; i <= 8; ++i)
            lists_[q].Add(NewTooth(std::to_string(i), quadrants[q] + std::to_string(i)));
    for (int i = 1; i <= 2; ++i) {
        List(TSelToothListId::BWL).Add(NewTooth(std::to_string(i), "BWL" + std::to_string(i)));
        List(TSelToothListId::BWR).Add(NewTooth(std::to_string(i), "BWR" + std::to_string(i)));
    }
    pan_ = NewTooth(LowerCase(GetLangStr(1120)), "PAN");
    ceph_ = NewTooth(LowerCase(GetLangStr(1121)), "CEPH");
}

void TO3ToothSelect::LoadFromIni(const TCustomIniFile& Ini)
{
    TStringList keys;
    Ini.ReadSection(Section, keys);
    const std::string lrText = Ini.ReadString(Section, "LRcount", "");
    const std::string bwText = Ini.ReadString(Section, "BWcount", "");
    // A missing section or a missing count means that no usable chart was stored, so the defaults
    // are taken as a whole.
    if (keys.Count() == 0 || lrText.empty() || bwText.empty()) {
        LoadDefaults();
        return;
    }
    // A list never holds more items than the section has keys, whatever the stored count says.
    const int32_t lrCount = std::min(StrToInt(lrText), keys.Count());
    // Both counts are converted before the lists are cleared, so an unreadable count raises with
    // the present items intact. A negative count loads nothing.
    const int32_t bwCount = std::min(StrToInt(bwText), keys.Count());
    for (TSelToothList& list : lists_) list.Clear();
    pan_.reset();
    ceph_.reset();
    for (int l = 0; l < SelToothListCount; ++l) {
        const std::string name = SelToothListName(TSelToothListId(l));
        // One count serves the four quadrants and the other the two BW lists.
        const int32_t count = l < 4 ? lrCount : bwCount;
        for (int32_t i = 1; i <= count; ++i) {
            const std::string value = Ini.ReadString(Section, "Tooth" + name + std::to_string(i), "");
            // A missing key is skipped and later items move up: without ToothTL2, the item of
            // ToothTL3 gets index 1 and is placed second from the midline.
            if (value.empty()) continue;
            auto tooth = std::make_unique<TSelTooth>();
            ParseSelToothValue(value, *tooth);
            lists_[l].Add(std::move(tooth));
        }
    }
    // An empty value stands for no item. SaveToIni writes one when the item is absent, so its
    // absence survives a save and a load.
    auto single = [&](const char* Key) -> std::unique_ptr<TSelTooth> {
        const std::string value = Ini.ReadString(Section, Key, "");
        if (value.empty()) return nullptr;
        auto tooth = std::make_unique<TSelTooth>();
        ParseSelToothValue(value, *tooth);
        return tooth;
    };
    pan_ = single("ToothPAN1");
    ceph_ = single("ToothCEPH1");
}

void TO3ToothSelect::SaveToIni(TCustomIniFile& Ini) const
{
    // Keys of items that a list no longer holds would come back as items of its shorter list.
    Ini.EraseSection(Section);
    // The counts come from TL and BWL, and LoadFromIni applies them to the other lists of the same
    // kind, so lists of one kind need equal lengths. Keys are numbered from 1, list indexes from
    // 0.
    Ini.WriteInteger(Section, "LRcount", lists_[0].Count());
    Ini.WriteInteger(Section, "BWcount", lists_[static_cast<int>(TSelToothListId::BWL)].Count());
    for (int l = 0; l < SelToothListCount; ++l) {
        const std::string name = SelToothListName(TSelToothListId(l));
        for (int i = 0; i < lists_[l].Count(); ++i)
            Ini.WriteString(Section, "Tooth" + name + std::to_string(i + 1), FormatSelToothValue(lists_[l].Items(i)));
    }
    Ini.WriteString(Section, "ToothPAN1", pan_ ? FormatSelToothValue(*pan_) : "");
    Ini.WriteString(Section, "ToothCEPH1", ceph_ ? FormatSelToothValue(*ceph_) : "");
}

void TO3ToothSelect::LoadFromSettings()
{
    // Without a settings manager or an ini the chart falls back to the defaults. Errors in stored
    // values pass through to Layout, which reports them.
    std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr ? ObSettingsMgr->OpenDbIni(SettingsName, GROUP_OBINI_DEFUSER)
                                                        : nullptr;
    if (ini)
        LoadFromIni(*ini);
    else
        LoadDefaults();
}

void TO3ToothSelect::SaveToSettings()
{
    std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr ? ObSettingsMgr->OpenDbIni(SettingsName, GROUP_OBINI_DEFUSER)
                                                        : nullptr;
    // With no store to write to, edits last as long as the widget's items do.
    if (!ini) return;
    SaveToIni(*ini);
    ini->UpdateFile();
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void TO3ToothSelect::Layout()
{
    if (needsLayout_) {
        // Loaded once: a damaged section is reported once, not on every paint.
        needsLayout_ = false;
        try {
            LoadFromSettings();
        } catch (const std::exception& E) {
            // The text is copied because E no longer exists when the queued message is shown.
            // Binding the call to this widget drops it if the widget is destroyed first.
            const std::string message = E.what();
            LogImage("TO3ToothSelect: " + message, llError);
            // Not from inside a paint or resize event.
            QMetaObject::invokeMethod(this, [message] { ShowErrorMsg(message); }, Qt::QueuedConnection);
        }
    }
    // Placement also runs after a failed load, with whatever items were read before the error.
    PlaceItems();
}

void TO3ToothSelect::PlaceItems()
{
    // The TL count sets the column width for the whole chart. An empty TL list would divide by
    // zero below, so nothing is moved then.
    const int32_t n = List(TSelToothListId::TL).Count();
    if (n == 0) return;
    const int32_t W = width();
    const int32_t H = height();
    // For W = 800, H = 300 and n = 8: r = 50, a = 400, w = 50 and c = 402. The upper teeth start
    // at y = 50 and the lower at y = 200, which leaves the outer rows for the captions.
    const int32_t r = H / 6;
    const int32_t a = W / 2;
    const int32_t w = W / (2 * n);
    const int32_t c = a + 2;
    auto place = [](TSelTooth& Tooth, int32_t Left, int32_t Top, int32_t Width, int32_t Height, bool Below) {
        Tooth.Left = Left;
        Tooth.Top = Top;
        Tooth.Width = Width;
        Tooth.Height = Height;
        Tooth.CaptionBelow = Below;
    };
    auto quadrant = [&](TSelToothListId Id, bool Left, int32_t Top, bool Below) {
        TSelToothList& list = List(Id);
        // In the example, left items run from x = 350 down to 0 and right items from 402 up to
        // 752. Taking 2 off each size leaves a gap between neighbours.
        for (int i = 0; i < list.Count(); ++i)
            place(list.Items(i), Left ? a - w - w * i : c + w * i, Top, w - 2, r - 2, Below);
    };
    quadrant(TSelToothListId::TL, true, r, false);
    quadrant(TSelToothListId::TR, false, r, false);
    quadrant(TSelToothListId::BL, true, H - 2 * r, true);
    quadrant(TSelToothListId::BR, false, H - 2 * r, true);
    const int32_t d = W / n;
    const int32_t e = (H - r / 2) / 2;
    TSelToothList& bwr = List(TSelToothListId::BWR);
    TSelToothList& bwl = List(TSelToothListId::BWL);
    const int32_t k = List(TSelToothListId::TR).Count();
    // BWR lies on the left half and BWL on the right. With two items each in the example, d = 100
    // puts BWR at x = 102 and 2, and BWL at 602 and 702, leaving the middle for the two single
    // items at 298 and 425.
    for (int i = 0; i < bwr.Count(); ++i)
        place(bwr.Items(i), c + d * (bwr.Count() - 1) - w * k - d * i, e, d - 2, r - 2, false);
    for (int i = 0; i < bwl.Count(); ++i)
        place(bwl.Items(i), w * n + c - d * bwl.Count() + d * i, e, d - 2, r - 2, false);
    if (pan_) place(*pan_, a - 2 * w - 2, e, 2 * w, r, false);
    if (ceph_) place(*ceph_, a + w / 2, e, 2 * w, r, false);
}

void TO3ToothSelect::DrawItem(QPainter& Canvas, const TSelTooth& Tooth) const
{
    // The highlight of an open properties menu wins over both image colours.
    const QColor fill = Tooth.Highlight ? QColor(Qt::white)
                        : !Tooth.Images.empty() ? ColorOf(Tooth.MatchColor)
                                                : ColorOf(Tooth.NoMatchColor);
    const QRect box(Tooth.Left, Tooth.Top, Tooth.Width + 1, Tooth.Height + 1);
    Canvas.fillRect(box, fill);
    Canvas.setPen(QColor(Qt::gray));
    // An outline drawn with a one-pixel pen extends one pixel past the rectangle's right and
    // bottom, so the rectangle is shrunk to keep it on the filled area.
    Canvas.drawRect(box.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics = Canvas.fontMetrics();
    const QString caption = Q(Tooth.Caption);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int top = Tooth.CaptionBelow ? Tooth.Top + Tooth.Height + 1 : Tooth.Top - metrics.height();
    Canvas.setPen(QColor(0x00, 0x00, 0x80));  // navy
    // A caption wider than its item gives a negative offset and overhangs both sides equally.
    Canvas.drawText(QRect(Tooth.Left + (Tooth.Width - textWidth) / 2, top, textWidth, metrics.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}

void TO3ToothSelect::paintEvent(QPaintEvent* Event)
{
    QWidget::paintEvent(Event);
    // Covers a paint that arrives before any resize has loaded the items.
    if (needsLayout_) Layout();
    QPainter painter(this);
    QFont font = painter.font();
    // DrawItem measures captions with the painter's font, so it must be set before the items are
    // drawn.
    font.setPointSize(7);
    painter.setFont(font);
    for (const TSelTooth* item : AllItems()) DrawItem(painter, *item);
}

void TO3ToothSelect::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Layout();
}

// ---------------------------------------------------------------------------------------------
// Mouse and menus

TSelTooth* TO3ToothSelect::HitTest(QPoint Point) const
{
    // The area reaches slightly beyond the drawn box, so neighbours share a pixel column: items at
    // x = 402 and 452 with width 48 both cover x = 451, and the earlier one wins. Captions are not
    // part of the area.
    for (TSelTooth* item : AllItems()) {
        if (Point.x() >= item->Left - 1 && Point.x() < item->Left + item->Width + 2 && Point.y() >= item->Top - 1 &&
            Point.y() < item->Top + item->Height + 2)
            return item;
    }
    return nullptr;
}

void TO3ToothSelect::mousePressEvent(QMouseEvent* Event)
{
    const QPoint point = Event->position().toPoint();
    // A press beside the items goes to the base class, which lets it pass on to the parent.
    if (!HitTest(point)) {
        QWidget::mousePressEvent(Event);
        return;
    }
    MouseDown(Event->button(), point);
}

void TO3ToothSelect::MouseDown(Qt::MouseButton Button, QPoint Point)
{
    TSelTooth* item = HitTest(Point);
    if (!item) return;
    if (Button == Qt::RightButton)
        PopupPropertiesMenu(*item);
    else if (Button == Qt::LeftButton && !item->Images.empty())
        PopupImageMenu(*item);
}

QMenu& TO3ToothSelect::NewMenu(TSelTooth& Tooth)
{
    // The old menu may still be delivering a signal, so it is deleted from the event loop and not
    // at once. The handlers of the new menu refer to the item itself, so the items must not be
    // reloaded while it can still be used.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setObjectName("ToothSelectMenu");
    menuItem_ = &Tooth;
    return *menu_;
}

void TO3ToothSelect::PopupPropertiesMenu(TSelTooth& Tooth)
{
    Tooth.Highlight = true;
    repaint();
    QMenu& menu = NewMenu(Tooth);
    QAction* properties = menu.addAction(QIcon::fromTheme("document-properties"), Q(GetLangStr(21) + "..."));
    properties->setObjectName("PropertiesItem");
    properties->setEnabled(host_.IsFunctionAllowed(SelToothPropertiesFunction));
    connect(properties, &QAction::triggered, this, [this, &Tooth] { EditProperties(Tooth); });
    // popup() returns while the menu is still open, so the highlight has to be removed by this
    // signal and not after the call.
    connect(&menu, &QMenu::aboutToHide, this, [this, &Tooth] {
        Tooth.Highlight = false;
        update();
    });
    menu.popup(mapToGlobal(QPoint(Tooth.Left, Tooth.Top)));
}

void TO3ToothSelect::PopupImageMenu(TSelTooth& Tooth)
{
    QMenu& menu = NewMenu(Tooth);
    for (auto it = Tooth.Images.rbegin(); it != Tooth.Images.rend(); ++it) {
        // The handler keeps the number and not the record, so it doesn't depend on the record
        // still existing when the entry is chosen.
        const int32_t vnumber = it->Photo->VNumber;
        // Qt menus show the text after the tab in the shortcut column, which lines up the display
        // ids.
        QAction* entry = menu.addAction(Q(it->DateText + "\t" + it->Photo->GetDisplayId()));
        connect(entry, &QAction::triggered, this, [this, vnumber] {
            if (host_.OpenListedPhoto(vnumber)) host_.SavePatientRecord(true);
        });
    }
    menu.addSeparator();
    QAction* all = menu.addAction(Q(GetLangStr(317)));
    all->setObjectName("AllItem");
    connect(all, &QAction::triggered, this, [this, &Tooth] { OpenAllImages(Tooth); });
    menu.popup(mapToGlobal(QPoint(Tooth.Left, Tooth.Top)));
}

void TO3ToothSelect::OpenAllImages(const TSelTooth& Tooth)
{
    // The numbers are collected before the host is called, so the loop doesn't read the item's
    // images while windows are being reset and opened.
    std::vector<int32_t> vnumbers;
    for (auto it = Tooth.Images.rbegin(); it != Tooth.Images.rend(); ++it) vnumbers.push_back(it->Photo->VNumber);
    // Four images still get the 2 x 2 area; a fifth switches to 3 x 3.
    host_.ResetCompareArea(vnumbers.size() > 4 ? LargeAllLayout : SmallAllLayout);
    const int32_t windows = host_.CompareWindowCount();
    int32_t opened = 0;
    for (int32_t vnumber : vnumbers) {
        // Successful openings alone are counted, so an image that fails to open uses up no window.
        // With 12 images and 9 windows, the loop ends after the ninth success.
        if (opened >= windows) break;
        if (host_.OpenListedPhoto(vnumber)) ++opened;
    }
    host_.SavePatientRecord(false);
}

bool TO3ToothSelect::EditProperties(TSelTooth& Tooth)
{
    TToothSelDlg dialog(this);
    dialog.SetItem(Tooth);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The item changes on acceptance alone; cancelling leaves it and the settings as they were.
    // Saving rewrites the whole chart, not just this item.
    if (accepted) {
        dialog.TakeItem(Tooth);
        SaveToSettings();
    }
    update();
    return accepted;
}

}  // namespace orbenta
