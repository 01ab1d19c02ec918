// The image searches of a practice program's dental chart: searchphotos fills the comparison view
// with the images of a tooth, searchphotoids lists them with their dates, searchtstatus answers
// which teeth of a patient have images at all.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/util/IsoDates.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "links/command/LinkCommandDispatcher.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The searches write their trace through this one helper, so their lines share the link log and
// its info level.
void LogSearch(const std::string& Text) { LogLink(Text, llInfo); }

// The status mask before anything is counted: fifty zeros.
const std::string EmptyStatusMask(50, '0');

// The windows of the layouts the searches set.
int32_t SearchLayoutWindows(int32_t Layout)
{
    switch (Layout) {
        case 1: return 1;
        case 2: return 2;
        case 8: return 8;
        default: return 4;  // 6 and 12
    }
}

// The comparison is exact, letter case included. A null Open, meaning no patient is open, is
// answered with false, so callers can pass the host's pointer unchecked.
bool IsOpenLinkedPatient(const TPatientData* Open, const std::string& LinkId)
{
    return Open != nullptr && Open->PatientSrcID == LinkId;
}

}  // namespace

// Letter case plays no part, as both sides are lowered first. An empty text matches nothing;
// without that test the substring search below would find it in every image.
bool LinkToothTextMatches(const std::string& Text, const std::string& ToothCodes)
{
    if (Text.empty()) return false;
    const std::string text = LowerCase(Text);
    const std::string codes = LowerCase(ToothCodes);
    // A text that is no two digit tooth may stand anywhere in the codes, so "bwr" finds "bwr1
    // bwr2". A two digit tooth must equal one whole code between spaces, so "11" does not find
    // "111".
    if (!IsTwoDigitToothText(text)) return codes.find(text) != std::string::npos;
    for (size_t begin = 0; begin <= codes.size();) {
        // For the last code find answers npos, which min turns into the end of the text; npos + 1
        // would wrap to 0 and restart the loop forever. With "11 12" and the text "12", begin 0
        // and end 2 give "11", then begin 3 and end 5 give "12", a match.
        const size_t end = std::min(codes.find(' ', begin), codes.size());
        if (codes.compare(begin, end - begin, text) == 0) return true;
        begin = end + 1;
    }
    return false;
}

// Counts the regular files directly in Folder, without entering subfolders, and stops at Limit. A
// folder that cannot be listed gives 0; an error while listing ends the count with what was found
// so far.
int32_t CountPatientFiles(const std::string& Folder, int32_t Limit)
{
    std::error_code ec;
    int32_t count = 0;
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end && count < Limit; it.increment(ec)) {
        // An entry whose type cannot be read is skipped. The error it leaves in ec does not end
        // the loop, because increment sets ec anew before the condition tests it.
        if (!it->is_regular_file(ec)) continue;
        if (LowerCase(it->path().extension().string()) != ".vtx") ++count;
    }
    return count;
}

// Selects the clinic, makes sure the requested patient is open, prepares the window and then
// leaves the search to DoSearchPhotos. The answer is 0 on every path, so the caller cannot tell
// from it whether an image was found.
int32_t TLinkCommandDispatcher::HandleSearchPhotos(const TLinkFields& Fields)
{
    if (!host_.GotoDentist(ResolveLinkClinicId(Fields))) return 0;
    const std::string linkId = GetLinkPatientId(Fields);
    const std::string text = GetLinkField(Fields, 201);
    const int32_t flags = GetLinkFieldInt(Fields, 10);
    const int32_t mode = GetLinkFieldInt(Fields, 11);
    LogSearch("do searchphotos: " + linkId + ": '" + text + "'");
    // A patient who is already open is not opened again. Opening comes before any change to the
    // view, so a failed open returns with the comparison view not yet cleared here.
    if (!IsOpenLinkedPatient(host_.OpenPatientRecord(), linkId) &&
        (linkId.empty() ||
         !OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{.RegisterAtWorkstation = false, .SelectView = (flags & 0x1) == 0})))
        return 0;
    // Flag 0x1 asks for a search that leaves the window alone: no clearing, no wake-up, and in
    // DoSearchPhotos no selection of the first window.
    if ((flags & 0x1) == 0) {
        host_.ClearComparisonView();
        const TLinkSettings settings = host_.LinkSettings();
        // Modes 3 to 11 carry a view mode of 0 to 8, so mode 5 gives 2. Any other mode takes the
        // view mode from the settings.
        const int32_t viewMode = mode >= 3 && mode <= 11 ? mode - 3 : settings.StatusViewMode;
        // The small window needs both flag 0x100 and a setting that does not ask for the large
        // one; the setting wins over the flag.
        if ((flags & 0x100) != 0 && !settings.ToothLinkOpenLargeMode)
            host_.WakeUpSmall(viewMode, LinkShowsMainWindow(Fields));
        else
            host_.WakeUp(viewMode, LinkShowsMainWindow(Fields), settings.CenterCursorOnOpenPhoto);
    }
    DoSearchPhotos(text, flags, mode);
    return 0;
}

void TLinkCommandDispatcher::DoSearchPhotos(const std::string& Text, int32_t Flags, int32_t Mode)
{
    if (host_.OpenPatientRecord() == nullptr) return;
    // Mode 1 ignores the tooth text, since the bitewing search looks for its own fixed codes.
    if (Mode == 1)
        SearchBitewingPhotos(Flags);
    else
        SearchNormalPhotos(Text, Flags, Mode);
    if ((Flags & 0x1) != 0) return;
    host_.SelectFirstComparisonWindow();
}

// Places the matching images one by one, from the first free window on, until the windows are used
// up or an inverted match is met. Images that do not match take no window, so the filled windows
// have no gaps between them.
void TLinkCommandDispatcher::SearchNormalPhotos(const std::string& Text, int32_t Flags, int32_t Mode)
{
    LogSearch("DoSearchPhotos: normal case.");
    int32_t placed = 0;
    int32_t windows = 0;
    // Flag 0x4 adds to the view as it stands: the layout is kept and placing starts behind the
    // filled windows. With 4 windows and 3 filled, one more image fits.
    if ((Flags & 0x4) != 0) {
        placed = host_.FilledComparisonWindows();
        windows = host_.ComparisonWindowCount();
    } else {
        // Flag 0x8 goes before 0x10 and 0x100: flags 0x18 give layout 2 with two windows, 0x10
        // alone gives layout 1 with one, and none of them gives layout 6 with four.
        const int32_t layout = (Flags & 0x8) != 0 ? 2 : (Flags & 0x110) != 0 ? 1 : 6;
        if ((Flags & 0x1) == 0) {
            host_.ClearComparisonView();
            host_.SetComparisonLayout(layout);
        }
        windows = SearchLayoutWindows(layout);
    }
    if (Mode == 0) {
        LogSearch("DoSearchPhotos: setting compare view.");
        host_.ShowComparisonView();
    }
    LogSearch("DoSearchPhotos: checking photos.");
    std::vector<const TPhotoData*> images = host_.ListedImages();
    // The order decides which images are shown, not only where, because the search stops when the
    // windows are full. Only the local list is turned round.
    if ((Flags & 0x2) != 0) std::reverse(images.begin(), images.end());
    for (const TPhotoData* photo : images) {
        if (placed >= windows) break;
        LogSearch("do searchphotos: testing PhId \"" + photo->GetDisplayId() + "\", tpos_fdi='" + photo->ToothCodes + "'");
        if (!LinkToothTextMatches(Text, photo->ToothCodes)) continue;
        LogSearch("do searchphotos: match!");
        // An image shown negative ends the search: what follows would be compared against it.
        if ((photo->Flags & PhotoFlagInvert) != 0) break;
        host_.PlaceInComparisonWindow(placed, *photo);
        ++placed;
    }
}

// Shows bitewing images in fixed windows by side, or by side and position. A group with too few
// images leaves its windows empty and does not shift the others.
void TLinkCommandDispatcher::SearchBitewingPhotos(int32_t Flags)
{
    host_.ClearComparisonView();
    const bool separate = (Flags & 0x20) != 0;
    const bool newestOnly = (Flags & 0x8) != 0;
    // Each layout has as many windows as the groups can fill: two groups need 2 windows for the
    // newest images or 4 for two each, four groups need 4 or 8. A change to the groups or ranks
    // has to keep this in step.
    host_.SetComparisonLayout(newestOnly ? (separate ? 12 : 2) : (separate ? 8 : 6));
    host_.ShowComparisonView();
    // The groups in the order of their windows: the newest image of group i goes to window i, the
    // second newest to window i + the number of groups.
    static const std::vector<std::string> joined = {"bwr", "bwl"};
    static const std::vector<std::string> apart = {"bwr2", "bwr1", "bwl1", "bwl2"};
    const std::vector<std::string>& groups = separate ? apart : joined;
    const std::vector<const TPhotoData*> images = host_.ListedImages();
    for (size_t group = 0; group < groups.size(); ++group) {
        std::vector<const TPhotoData*> members;
        // The group code may stand anywhere in the tooth codes, so "bwr" also takes in "bwr1" and
        // "bwr2". An image that carries codes of several groups is placed in each of them.
        for (const TPhotoData* photo : images)
            if (LowerCase(photo->ToothCodes).find(groups[group]) != std::string::npos) members.push_back(photo);
        // Newest first; images of the same time keep the order of the list.
        std::stable_sort(members.begin(), members.end(),
                         [](const TPhotoData* A, const TPhotoData* B) { return A->CreatedTime > B->CreatedTime; });
        // In the four-group layout the second newest "bwl1" image has group 2 and rank 1 and goes
        // to window 2 + 1 * 4 = 6.
        for (size_t rank = 0; rank < members.size() && rank < (newestOnly ? 1u : 2u); ++rank)
            host_.PlaceInComparisonWindow(static_cast<int32_t>(group + rank * groups.size()), *members[rank]);
    }
    host_.StoreComparisonLayout();
}

// Answers the images as "id|date" pairs joined by commas, newest first. Every path returns 0; when
// nothing is found or the request cannot be served, Answer stays empty.
int32_t TLinkCommandDispatcher::HandleSearchPhotoIds(const TLinkFields& Fields, std::string& Answer)
{
    Answer.clear();
    const int32_t clinic = ResolveLinkClinicId(Fields);
    if (!host_.GotoDentist(clinic)) {
        LogSearch(Format("searchphotoids: DentistID %d not found", clinic));
        return 0;
    }
    const std::string linkId = GetLinkPatientId(Fields);
    const std::string text = LowerCase(GetLinkField(Fields, 201));
    const int32_t flags = GetLinkFieldInt(Fields, 10);
    const int32_t mode = GetLinkFieldInt(Fields, 11);
    LogSearch("do searchphotoids: " + linkId + ": '" + text + "'");
    if (!IsOpenLinkedPatient(host_.OpenPatientRecord(), linkId) &&
        (linkId.empty() || !OpenLinkedPatient(Fields, linkId,
                                              TLinkOpenFlags{.RegisterAtWorkstation = false, .SelectView = false})))
        return 0;
    std::vector<std::pair<std::string, const TPhotoData*>> found;
    if (mode == 0) {
        // Mode 0 searches by tooth and needs flag 0x1 to say so; without it nothing is searched.
        // Mode 1 below lists every image and does not look at this flag.
        if ((flags & 0x1) == 0) {
            LogSearch("searchphotoids: not specified spisf_toothpos");
            return 0;
        }
        LogSearch("searchphotoids: using spisf_toothpos");
        for (const TPhotoData* photo : host_.ListedImages()) {
            if (!LinkToothTextMatches(text, photo->ToothCodes)) continue;
            LogSearch("searchphotoids: Match: " + photo->GetDisplayId());
            found.emplace_back(FormatDateTime("yyyy-mm-dd hh:nn:ss", photo->CreatedTime), photo);
        }
    } else if (mode == 1) {
        LogSearch("searchphotoids: using All");
        for (const TPhotoData* photo : host_.ListedImages())
            found.emplace_back(FormatDateTime("yyyy-mm-dd", photo->CreatedTime), photo);
    } else {
        return 0;
    }
    // The keys are texts with the year first, so comparing them as text sorts by time. Mode 0 keys
    // go down to the second, mode 1 keys only to the day. The order is ascending here and is read
    // from the back below, so images with equal keys come out in reverse list order.
    std::stable_sort(found.begin(), found.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    if (found.empty()) {
        LogSearch("searchphotoids: no matches");
        return 0;
    }
    LogSearch(Format("searchphotoids: %d matches", static_cast<int32_t>(found.size())));
    const TFormatSettings& locale = host_.LinkSettings().DateForms.Locale;
    // Flag 0x2 adds the time and 0x4 chooses the ISO form, so 0x6 is ISO with time and neither is
    // the local short date. This shapes the answer only, not the sort.
    const auto dateText = [&](TDateTime Value) {
        switch (flags & 0x6) {
            case 0x6: return DateTimeToIsoStr(Value);
            case 0x2: return FormatDateTime(locale.ShortDateFormat + " " + locale.LongTimeFormat, Value, locale);
            case 0x4: return DateToIsoStr(Value);
            default: return FormatDateTime(locale.ShortDateFormat, Value, locale);
        }
    };
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        Answer += (Answer.empty() ? "" : ",") + it->second->GetDisplayId() + "|" + dateText(it->second->CreatedTime);
    LogSearch("searchphotoids: result=" + Answer);
    return 0;
}

// Answers the status mask of a patient, from the open record where possible and otherwise from the
// stored data. An unknown clinic returns 0 and an unknown patient -1, both with the mask of zeros.
int32_t TLinkCommandDispatcher::HandleSearchTStatus(const TLinkFields& Fields, std::string& Answer)
{
    Answer = EmptyStatusMask;
    const int32_t clinic = ResolveLinkClinicId(Fields);
    if (!host_.GotoDentist(clinic)) {
        LogSearch("handlesearchtstatus: DentistID not found: " + std::to_string(clinic));
        return 0;
    }
    const int32_t mode = GetLinkFieldInt(Fields, 11);
    const std::string linkId = GetLinkPatientId(Fields);
    const std::optional<std::string> patientId =
        linkId.empty() ? std::nullopt : host_.StoredPatientId(clinic, linkId);
    bool found = patientId.has_value();
    const TLinkSettings settings = host_.LinkSettings();
    // With this setting the query also moves the program to the patient, or closes the open one
    // when the id is unknown. A failed open counts as not found, although the patient is stored.
    if (settings.OpenPatOnSearchTS) {
        if (found) {
            LogSearch("handlesearchtstatus: also open patient");
            host_.WakeUp(settings.StatusViewMode, LinkShowsMainWindow(Fields), false);
            found = OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{.OpenLastView = true});
        } else {
            host_.ClosePatient(false);
        }
    }
    if (!found) {
        LogSearch("handlesearchtstatus: PatientID not found: \"" + linkId + "\"");
        return -1;
    }
    // Any mode other than 1 only asks whether the patient exists; the mask stays at zeros.
    if (mode != 1) return 0;
    const TPatientData* open = host_.OpenPatientRecord();
    // The record in memory is used only when patient and clinic both agree and it has a mask.
    // Otherwise patientId is read, which holds a value here because found can only stay true if it
    // had one.
    Answer = IsOpenLinkedPatient(open, linkId) && clinic == host_.CurrentClinicId() && !open->ImgStatusMask.empty()
                 ? open->ImgStatusMask
                 : StoredStatusMask(clinic, *patientId, linkId);
    LogSearch("handlesearchtstatus Result: \"" + Answer + "\"");
    return 0;
}

// Builds the mask from zeros: each stored image adds its tooth codes and its class, then the
// patient's files are counted in.
std::string TLinkCommandDispatcher::StoredStatusMask(int32_t ClinicId, const std::string& PatientId,
                                                     const std::string& LinkId)
{
    std::string mask = EmptyStatusMask;
    for (const auto& [codes, pocket] : host_.StoredImageClasses(ClinicId, PatientId)) {
        setstatmaskindicators(codes, mask);
        IncStatMaskClassCounter(pocket, mask);
    }
    const std::string folder = host_.PatientFilesFolder(ClinicId, LinkId);
    // The limit of 9 keeps the count to one decimal digit, and a large folder is not read to its
    // end. Without a folder or files the mask is left as it is.
    const int32_t files = folder.empty() ? 0 : CountPatientFiles(folder, 9);
    if (files > 0) SetStatMaskCount(mask, 48, files);
    return mask;
}

// By display id the first image with exactly that id is taken. Otherwise it is the newest image
// whose tooth codes begin with the key; at equal times the earlier one in the list stays. Letter
// case does not matter, and null means no match.
const TPhotoData* FindLinkImage(const std::vector<const TPhotoData*>& Images, const std::string& Key, bool ByDisplayId)
{
    const std::string key = LowerCase(Key);
    const TPhotoData* found = nullptr;
    for (const TPhotoData* photo : Images) {
        if (ByDisplayId) {
            if (LowerCase(photo->GetDisplayId()) == key) return photo;
            continue;
        }
        if (LowerCase(photo->ToothCodes).starts_with(key) && (found == nullptr || photo->CreatedTime > found->CreatedTime))
            found = photo;
    }
    return found;
}

// Formats 1 to 3 paint into a window or device context of another program by its handle, which
// the display server does not let one program do to another: they are refused. Format 4 hands the
// image only to the peer that asked for it.
int32_t TLinkCommandDispatcher::HandleGetImage(const TLinkFields& Fields, std::string& Answer)
{
    if (!host_.GotoDentist(ResolveLinkClinicId(Fields))) {
        LogSearch("Getimage: Dentist not found.");
        return 0;
    }
    std::string linkId = GetLinkPatientId(Fields);
    if (!IsOpenLinkedPatient(host_.OpenPatientRecord(), linkId) &&
        (linkId.empty() ||
         !OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{.RegisterAtWorkstation = false, .SelectView = false})))
        linkId.clear();
    // An empty linkId also stands for a patient who could not be opened, so this one test covers
    // both cases.
    if (linkId.empty()) {
        LogSearch("Getimage: Patient not found.");
        return 0;
    }
    int32_t flags = GetLinkFieldInt(Fields, 10);
    const int32_t format = GetLinkFieldInt(Fields, 11);
    std::string key = IdKeyToStr(GetLinkField(Fields, 201));
    // A stamp suffix on the key has the same effect as flag 0x8. It has to come off before the
    // search, which compares the key with ids and tooth codes.
    if (StripStampSuffix(key)) flags |= 0x8;
    std::vector<const TPhotoData*> images;
    const TPatientData& patient = *host_.OpenPatientRecord();
    // The search runs over all photos of the record, not over the host's listed images as in the
    // other searches.
    for (int32_t i = 0; i < patient.Photos.Count(); ++i) images.push_back(patient.Photos.GetPhotoData(i));
    const TPhotoData* photo = FindLinkImage(images, key, (flags & 0x2) != 0);
    if (photo == nullptr) {
        LogSearch("Getimage: no photos found.");
        return 0;
    }
    LogSearch(Format("Getimage: Photo %s found.", photo->GetDisplayId()));
    // The format is checked after the image is found, so an unknown key returns 0 whatever format
    // was asked for.
    if (format >= 1 && format <= 3) {
        Answer = Format("Getimage: send format %d paints into another program's window, which Orbenta does not do; "
                        "send format 4 hands the image over",
                        format);
        LogSearch(Answer);
        return -1;
    }
    if (format != 4) {
        LogSearch("Getimage: invalid send-Format: " + std::to_string(format));
        return 0;
    }
    if (!imageReply_) {
        Answer = "Getimage: this channel cannot carry an image; the instance socket's link command can";
        LogSearch(Answer);
        return -1;
    }
    std::string data;
    try {
        // The third argument needs 0x1 and 0x8 together: a stamp suffix with flags 0x1 gives 0x9
        // and true, with flags 0 it gives 0x8 and false.
        data = host_.LinkImageData(*photo, (flags & 0x1) != 0, (flags & 0x9) == 0x9, (flags & 0x4) != 0);
    } catch (const std::exception& e) {
        LogImage(Format("Exception in HandleGetImage.DoPaint with image %s: %s", photo->GetDisplayId(), e.what()),
                    llInfo);
    }
    // An exception above leaves data empty, so a failed conversion ends here too and nothing is
    // sent.
    if (data.empty()) {
        LogSearch("Getimage: bad image, DibH=0");
        return 0;
    }
    LogSearch("Getimage: sending wm_copydata.");
    imageReply_(static_cast<uint32_t>(GetLinkFieldInt(Fields, 13)), data);
    return 0;
}

// The selection comes later, when the user presses the dialog's select button.
int32_t TLinkCommandDispatcher::HandleSelectImages(const TLinkFields& Fields)
{
    if (!host_.GotoDentist(ResolveLinkClinicId(Fields))) {
        LogSearch("Getimage: Dentist not found.");
        return 0;
    }
    std::string linkId = GetLinkPatientId(Fields);
    // RegisterAtWorkstation keeps its default here, whereas searchphotos, searchphotoids and the
    // image request turn it off.
    if (!IsOpenLinkedPatient(host_.OpenPatientRecord(), linkId) &&
        (linkId.empty() || !OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{.SelectView = false})))
        linkId.clear();
    if (linkId.empty()) {
        LogSearch("Getimage: Patient not found.");
        return 0;
    }
    const TLinkSettings settings = host_.LinkSettings();
    host_.WakeUp(settings.StatusViewMode, LinkShowsMainWindow(Fields), settings.CenterCursorOnOpenPat);
    host_.ShowImageSelection(GetLinkFieldInt(Fields, 12), GetLinkField(Fields, 13));
    return 0;
}

}  // namespace orbenta
