#include "exchange/mail/PackageMail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "exchange/mail/CTaktReferral.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailProgram.h"
#include "exchange/mail/PgpEncrypt.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/mail/SendMailForm.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "model/records/PatientData.h"

namespace orbenta {

std::string PackageMailSubject(const std::string& UserSubject)
{
    return UserSubject.empty() ? std::string(PackageMailMarker) : std::string(PackageMailMarker) + " " + UserSubject;
}

bool MailMethodKeepsFiles(int32_t EmailMode, bool ByCTakt)
{
    // The mail program and the outside program read the files after our call has returned.
    return ByCTakt || EmailMode == emMapi || EmailMode == emExternal || EmailMode == emOutlook;
}

std::string MailFilesFolder()
{
    const std::string folder = SystemFolderPath(TSystemFolder::Temp) + "/mail";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception("Cannot create folder \"" + folder + "\". " + std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw Exception("Cannot create folder \"" + folder + "\". Not a folder");
    return folder;
}

std::string NewMailFileName(const std::string& Prefix, const std::string& Ext)
{
    std::string name = MailFilesFolder() + "/" + Prefix + "XXXXXX" + Ext;
    const int fd = ::mkstemps(name.data(), int(Ext.size()));
    if (fd < 0) throw Exception("Cannot create file \"" + name + "\". " + std::strerror(errno));
    ::close(fd);
    return name;
}

void RemoveOldMailFiles(std::chrono::hours MaxAge)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(SystemFolderPath(TSystemFolder::Temp)) / "mail";
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    const auto oldest = fs::file_time_type::clock::now() - MaxAge;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (!entry->is_regular_file(ignored) || entry->is_symlink(ignored)) continue;
        if (entry->last_write_time(ignored) < oldest) fs::remove(entry->path(), ignored);
    }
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
        Transport.SaveToFile(packageFile, Context.ClinicID);
    } catch (...) {
        ::unlink(packageFile.c_str());
        throw;
    }

    std::string attachmentFile = packageFile;
    std::string attachmentName = "orbenta.obd";
    const bool encrypted = Entry && Entry->Kind == ekTransportPgp;
    if (encrypted) {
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
            const TPatientData none;
            sent = SendToCTakt(Context.Patient ? *Context.Patient : none, recipient, subject, PackageMailBody,
                               attachments, Context.CTaktLinkProgram);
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

    const bool keepAttachment = sent && MailMethodKeepsFiles(Options.EmailMode, byCTakt);
    if (!keepAttachment && !attachmentFile.empty()) ::unlink(attachmentFile.c_str());
    if (attachmentFile != packageFile) ::unlink(packageFile.c_str());
    LogGeneral("Sending Email in OB Format done", 1);
    return sent;
}

}  // namespace orbenta
