/*
 * Sends the listed images of the open patient, either as single exported files or as one transport
 * package that is mailed or written to disk. The host supplies patient, clinic, images and texts,
 * and the send target supplies the address-book entry and the mail options. SendSingleFiles and
 * SendTransportPackage close the host only after a completed send, so a refusal or failure leaves
 * the selection in place. The work of each route runs inside ReportingFailure, which turns an
 * exception into a message and the result false.
 */
#include "exchange/mail/SendImages.h"

#include <unistd.h>

#include <memory>
#include <set>

#include "exchange/mail/CTaktReferral.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/PackageMail.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

namespace {

// These numbers are keys into the language texts and are resolved through GetLangStr when a
// message is built.
constexpr int32_t ConfirmSendingText = 247;
constexpr int32_t WithText = 248;
constexpr int32_t ImagesToText = 249;
constexpr int32_t NoImagesSelectedText = 271;
constexpr int32_t ImagesText = 348;
constexpr int32_t HandedOverText = 498;

// In the send-flag bits of PhotoTransport.h, 3 is sfIds (1) plus sfSsn (2). It applies only when
// the target has neither an entry nor a default entry; packages fall back to DefaultSendFlags
// instead.
constexpr int32_t SingleFilesSendFlags = 3;

// The chosen entry comes before the default entry, and Fallback is the last resort. An entry whose
// flags are 0 still decides: the result is 0 and the search does not go on.
int32_t SendFlagsOf(const TSendTarget& Target, int32_t Fallback)
{
    if (Target.Entry) return Target.Entry->SendFlags;
    if (Target.DefaultEntry) return Target.DefaultEntry->SendFlags;
    return Fallback;
}

// The recipient as the mail program shows it, or the bare address for SMTP and the outside program.
std::string RecipientText(const TEmailEntry* Entry, uint8_t EmailMode)
{
    if (!Entry) return {};
    // The combined form needs both parts. With MAPI or Outlook, the name Lab and an address give
    // Lab <address>; if either part is empty, the address field is returned as it stands.
    if ((EmailMode == emMapi || EmailMode == emOutlook) && !Entry->DisplayName().empty() && !Entry->Addresses.empty())
        return Entry->DisplayName() + " <" + Entry->Addresses + ">";
    return Entry->Addresses;
}

// Target.Options must not be null. The result is true when the question is skipped or answered
// with OK.
bool ConfirmSend(ISendImagesHost& Host, const TSendTarget& Target, size_t Count, bool Package)
{
    if (SkipsSendConfirmation(Target.Entry, *Target.Options)) return true;
    return AppMessageDlg(SendConfirmationText(Host.PatientCaption(), Count, Target.Entry, Package),
                         TMsgDlgType::mtConfirmation, mbOKCancel, 0) == mrOk;
}

void ShowSendFailure(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// Runs a send; one that fails with an exception (a folder that refuses the file, a full disk, an
// image that cannot be read) says why and counts as not sent, so the selection stays.
template <class TSend>
bool ReportingFailure(TSend&& Send)
{
    try {
        return Send();
    } catch (const std::exception& failure) {
        // Logged before the box opens, so the reason is on record even while the box is still
        // waiting for the user.
        LogGeneral(std::string("Sending failed: ") + failure.what(), 1);
        ShowSendFailure(failure.what());
        return false;
    }
}

// The mail program took the mail over: the user is told it still has to go out from there.
void InformHandedOver(ISendImagesHost& Host, const TEMailOptions& Options, bool ByCTakt)
{
    // Only MAPI and Outlook hand the mail to a program where it may still wait. A C-Takt referral
    // does not go through the mail method, so it gets no such hint whatever the mode is.
    if (ByCTakt || !Host.InformWhenHandedOver()) return;
    if (Options.EmailMode != emMapi && Options.EmailMode != emOutlook) return;
    AppMessageDlg(GetLangStr(HandedOverText), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// The display IDs of the listed images that are missing from the exported files, one a line.
std::string MissingImagesText(ISendImagesHost& Host, const std::vector<TExportedImage>& Files)
{
    std::set<std::string> exported;
    for (const TExportedImage& file : Files) exported.insert(file.ImageKey);
    std::string text;
    // Images are matched by key, since the display ID is only text for the user. Each ID brings
    // its own line break in front, so the result can be appended directly to a message.
    for (const TListedImageName& listed : Host.ListedImages())
        if (exported.count(listed.ImageKey) == 0) text += "\r\n" + listed.DisplayId;
    return text;
}

// Removes the exported files on every way out, unless told to keep them.
class TExportedFiles {
public:
    // Only a reference is kept, so the list must outlive this object.
    explicit TExportedFiles(const std::vector<std::string>& Specs) : specs_(Specs) {}
    ~TExportedFiles()
    {
        if (keep_) return;
        // A spec may carry a name before the path: for "a.jpg|/tmp/x1" the bar is at 5 and the
        // path starts at 6. Without a bar, find returns npos, adding 1 wraps to 0, and the whole
        // text is the path.
        for (const std::string& spec : specs_) ::unlink(spec.substr(spec.find('|') + 1).c_str());
    }
    TExportedFiles(const TExportedFiles&) = delete;
    TExportedFiles& operator=(const TExportedFiles&) = delete;
    void Keep() { keep_ = true; }

private:
    const std::vector<std::string>& specs_;
    bool keep_ = false;
};

// The package of the open patient and the listed images; none when there is no patient or the user
// declined a package without images.
std::unique_ptr<TPhotoTransport> MakePackage(ISendImagesHost& Host, const TSendTarget& Target)
{
    // A null result means that nothing is to be sent, and the callers return false for it without
    // a further message.
    if (!Host.IsPatientOpen()) return nullptr;
    auto transport = std::make_unique<TPhotoTransport>();
    transport->SetSenderClinic(Host.Clinic(), Host.Note());
    auto package = std::make_unique<TPatientPkg>();
    package->SetPatientData(Host.Patient(), int16_t(SendFlagsOf(Target, DefaultSendFlags)));
    Host.AddListedImages(*package);
    // Read before the move below, after which package no longer points to anything.
    const bool empty = package->Photos().empty();
    transport->PatientPackages().push_back(std::move(package));
    if (empty && AppMessageDlg(GetLangStr(NoImagesSelectedText), TMsgDlgType::mtConfirmation, mbOKCancel, 0) != mrOk)
        return nullptr;
    return transport;
}

}  // namespace

std::string SendConfirmationText(const std::string& PatientCaption, size_t Count, const TEmailEntry* Entry,
                                 bool Package)
{
    std::string text = GetLangStr(ConfirmSendingText) + " '" + PatientCaption + "' " + GetLangStr(WithText) + " " +
                       std::to_string(Count);
    // Without an entry the sentence ends after the count and the word for images. With one, the
    // name follows in quotes and the address in angle brackets, if there is one; a package puts
    // the recipient part on a new line.
    if (!Entry) return text + " " + GetLangStr(ImagesText) + ".";
    text += (Package ? "\r\n" : " ") + GetLangStr(ImagesToText) + "\r\n'" + Entry->DisplayName() + "'";
    if (!Entry->Addresses.empty()) text += " <" + Entry->Addresses + ">";
    return text;
}

bool SkipsSendConfirmation(const TEmailEntry* Entry, const TEMailOptions& Options)
{
    // The question is dropped for the outside program, for a missing entry, for a C-Takt referral,
    // and when the mail program shows its own send window. Direct mail has no such window, so
    // MapiShowSendWindow does not suppress the question there.
    return Options.EmailMode == emExternal || !Entry || Entry->Kind == ekCtaktReferral ||
           (Options.MapiShowSendWindow && Options.EmailMode != emDirect);
}

bool SendSingleFiles(ISendImagesHost& Host, const TSendTarget& Target, bool Filtered)
{
    if (!Host.IsPatientOpen()) return false;
    LogGeneral("Sending Email in single files Format", 1);
    const TEMailOptions& options = *Target.Options;
    // Asked before the export, so declining leaves no temporary files behind.
    if (!ConfirmSend(Host, Target, Host.ImageCount(), false)) return false;

    const bool sent = ReportingFailure([&] {
        const std::vector<TExportedImage> files = Host.ExportListedImages(Filtered);
        std::vector<std::string> attachments;
        for (const TExportedImage& file : files) attachments.push_back(file.Spec);
        // Declared after attachments and therefore destroyed before it, which the reference inside
        // needs. From here on a return or an exception removes the files.
        TExportedFiles exported(attachments);
        if (files.empty()) {
            // A box appears only if images were listed but none could be exported; an empty
            // selection ends quietly.
            if (Host.ImageCount() > 0)
                ShowSendFailure("No image could be exported, nothing was sent:" + MissingImagesText(Host, files));
            return false;
        }
        TMailBodyInput text;
        text.Note = Host.Note();
        text.ClinicName = Host.Clinic().ClinicName;
        text.SendFlags = SendFlagsOf(Target, SingleFilesSendFlags);
        text.Patient = &Host.Patient();
        // A birth date of 0 stands for none, and its text then stays empty instead of showing the
        // zero day of the date type.
        if (Host.Patient().BirthDate != 0) text.BirthDateText = FormatDateTime("ddddd", Host.Patient().BirthDate);
        text.PrimaryLanguage = Host.PrimaryLanguage();
        text.ProgramNameAndVersion = Host.ProgramNameAndVersion();
        for (const TExportedImage& file : files) text.Images.push_back(file.Text);
        const std::string body = BuildMailBody(text);

        // The kind of the entry decides the route before the mail mode is looked at.
        const bool byCTakt = Target.Entry && Target.Entry->Kind == ekCtaktReferral;
        const std::string subject = Host.Subject();
        const bool done = byCTakt ? SendToCTakt(Host.Patient(), Target.Entry->Addresses, subject, body, attachments)
                                  : SendByMailMethod(Host.Window(), RecipientText(Target.Entry, options.EmailMode),
                                                     subject, body, attachments, options);
        if (!done) return false;
        // Some mail methods still need the files after the call returns, so the cleanup is called
        // off for them, and only once the send has succeeded.
        if (MailMethodKeepsFiles(options.EmailMode, byCTakt)) exported.Keep();
        const TLogPatient patient{Host.Patient().PatientID, Host.Patient().PatientSrcID};
        // The referral is tested first, so a filtered C-Takt send is logged as 3, not 4; an
        // unfiltered mail is logged as 0.
        const int32_t format = byCTakt ? 3 : Filtered ? 4 : 0;
        for (const TExportedImage& file : files)
            LogMailExport(Host.ClinicID(), patient, TLogImage{file.ImageKey, file.ImageNo}, format, options.EmailMode,
                          byCTakt);
        InformHandedOver(Host, options, byCTakt);
        return true;
    });
    // Runs after the lambda has returned, when the exported files have already been removed or
    // kept.
    if (sent) Host.Close();
    LogGeneral("Sending Email in single files Format done", 1);
    return sent;
}

bool SendTransportPackage(ISendImagesHost& Host, const TSendTarget& Target, bool ToDisk)
{
    const bool done = ReportingFailure([&] {
        std::unique_ptr<TPhotoTransport> transport = MakePackage(Host, Target);
        if (!transport) return false;
        if (ToDisk) {
            const std::optional<std::string> path = Host.AskPackageFileName();
            // Without a path nothing is written, and the result is false, so the host stays open.
            return path && transport->SaveToFile(*path, Host.ClinicID());
        }
        // MakePackage puts exactly one patient package into the transport, so front() is valid.
        // The question follows the packing because the count is that of the photos actually added.
        const size_t count = transport->PatientPackages().front()->Photos().size();
        if (!ConfirmSend(Host, Target, count, true)) return false;
        TMailSendContext context;
        context.Parent = Host.Window();
        context.ClinicID = Host.ClinicID();
        context.Patient = &Host.Patient();
        if (!SendByMail(*transport, context, Target.Entry, Host.Subject(), *Target.Options)) return false;
        InformHandedOver(Host, *Target.Options, Target.Entry && Target.Entry->Kind == ekCtaktReferral);
        return true;
    });
    if (done) Host.Close();
    return done;
}

// Unlike SendTransportPackage it takes the path from the caller, asks for no send confirmation and
// leaves the host open. MakePackage may still ask about a package without images.
bool WritePackageToFile(ISendImagesHost& Host, const TSendTarget& Target, const std::string& Path)
{
    return ReportingFailure([&] {
        std::unique_ptr<TPhotoTransport> transport = MakePackage(Host, Target);
        return transport && transport->SaveToFile(Path, Host.ClinicID());
    });
}

}  // namespace orbenta
