/*
 * Mails the packages held by a transport: they are written to a temporary file, encrypted if the
 * address entry asks for it, and passed to the referral program or to the mail method set in the
 * options. An empty attachment path carries an encryption failure past the sending step, so that
 * all outcomes except exceptions meet in the same cleanup. Which files are deleted there depends
 * on whether the send succeeded and whether the receiving program still has to read them.
 */
#include "exchange/mail/PackageMail.h"

#include <unistd.h>

#include "exchange/mail/CTaktReferral.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailFiles.h"
#include "exchange/mail/MailProgram.h"
#include "exchange/mail/PgpEncrypt.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/mail/SendMailForm.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PatientData.h"

namespace orbenta {

std::string PackageMailSubject(const std::string& UserSubject)
{
    return UserSubject.empty() ? std::string(PackageMailMarker) : std::string(PackageMailMarker) + " " + UserSubject;
}

// ByCTakt is tested first because such a send never looks at EmailMode. emDirect and unknown modes
// give false, so SendByMail deletes the attachment itself.
bool MailMethodKeepsFiles(int32_t EmailMode, bool ByCTakt)
{
    // The mail program and the outside program read the files after our call has returned.
    return ByCTakt || EmailMode == emMapi || EmailMode == emExternal || EmailMode == emOutlook;
}

bool SendByMailMethod(QWidget* Parent, const std::string& Recipient, const std::string& Subject,
                      const std::string& Body, const std::vector<std::string>& Attachments,
                      const TEMailOptions& Options)
{
    switch (Options.EmailMode) {
    case emMapi:
    case emOutlook: {
        // MapiUserAbort: the mail program did not start and has shown why; nothing went out.
        const int32_t result = MapiSendFiles(Options.ReturnAddress, Recipient, Subject, Body, Attachments, Options);
        if (result != MapiSuccess && result != MapiUserAbort) {
            ShowMailStepError("MAPI-sendfiles", result);
            return false;
        }
        return result == MapiSuccess;
    }
    case emDirect: return SendMailBySmtp(Parent, Recipient, Subject, Body, Attachments, Options);
    case emExternal: return SendByExternalProgram(Recipient, Subject, Body, Attachments, Options);
    default: return false;
    }
}

bool SendByMail(TPhotoTransport& Transport, const TMailSendContext& Context, const TEmailEntry* Entry,
                const std::string& UserSubject, const TEMailOptions& Options)
{
    LogGeneral("Sending Email in OB Format", 1);
    const std::string packageFile = NewMailFileName("OB", TransportFileExt);
    try {
        // The package is complete on disk before encryption or sending starts. If writing throws,
        // the file is removed here, since the cleanup at the end is not reached.
        Transport.SaveToFile(packageFile, Context.ClinicID);
    } catch (...) {
        ::unlink(packageFile.c_str());
        throw;
    }

    std::string attachmentFile = packageFile;
    std::string attachmentName = "orbenta.obd";
    const bool encrypted = Entry && Entry->Kind == ekTransportPgp;
    if (encrypted) {
        // On failure this returns an empty path after its own error box. The send is then skipped,
        // so the plain package never goes out in place of the encrypted one.
        attachmentFile = PgpEncryptFile(packageFile, Entry->PgpUserID);
        attachmentName = "orbenta.obp";
    }
    const bool byCTakt = Entry && Entry->Kind == ekCtaktReferral;
    bool sent = false;
    if (!attachmentFile.empty()) {
        const std::string recipient = Entry ? Entry->Addresses : std::string();
        const std::string subject = PackageMailSubject(UserSubject);
        const std::vector<std::string> attachments{attachmentName + "|" + attachmentFile};
        if (byCTakt) {
            // Stands in when no patient is open, because SendToCTakt is given a record and not a
            // pointer.
            const TPatientData none;
            sent = SendToCTakt(Context.Patient ? *Context.Patient : none, recipient, subject, PackageMailBody,
                               attachments);
        } else {
            sent = SendByMailMethod(Context.Parent, recipient, subject, PackageMailBody, attachments, Options);
        }
    }

    if (sent && Transport.PatientPackages().size() == 1) {
        const TPatientPkg& package = *Transport.PatientPackages().front();
        const TLogPatient patient{package.PatientData().PatientID, package.PatientData().PatientSrcID};
        for (const auto& photo : package.Photos())
            LogMailExport(Context.ClinicID, patient, TLogImage{photo->PhotoData().ImageId, photo->PhotoData().VNumber},
                          1, Options.EmailMode, byCTakt);
    }

    // With encryption there are two files. Sent through the mail program, the .obp stays and the
    // .obd goes; sent directly, both go. Without encryption both names are the same path, so the
    // second unlink is skipped and a kept attachment survives.
    const bool keepAttachment = sent && MailMethodKeepsFiles(Options.EmailMode, byCTakt);
    if (!keepAttachment && !attachmentFile.empty()) ::unlink(attachmentFile.c_str());
    if (attachmentFile != packageFile) ::unlink(packageFile.c_str());
    LogGeneral("Sending Email in OB Format done", 1);
    return sent;
}

}  // namespace orbenta
