// Shared by the link and queue tests: a settings manager on private folders whose shared Config
// folder holds the service settings, a scripted service that answers a whole analysis, and the
// records of one patient and one image.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/secondopinion/SecondOpinionCfg.h"
#include "cloud/secondopinion/SecondOpinionLink.h"
#include "cloud/secondopinion/tests/SoTestSupport.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta::so_test {

// These paths must match what the link asks for, since replies are scripted per method and path. A
// changed constant leaves its call without a scripted reply.
inline constexpr const char* TokenPath = "/api/v1/auth/token";
inline constexpr const char* PostPath = "/api/v1/image";
// ScriptWholeRun appends this to the service's own base address to form the presigned URL, so the
// upload step lands on the same scripted service as the other calls.
inline constexpr const char* UploadPath = "/bucket";
// The segment org-1 has to equal the organizationid saved by the fixture, and ing-7 the
// image_ingestion_id in the scripted post reply. Change one without the other and the scripted
// query no longer matches.
inline constexpr const char* QueryPath = "/api/v1/image/org-1/byImageIngestionId/ing-7";

inline cloud_test::TScriptedReply Reply(int Status, std::string Body = {})
{
    cloud_test::TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    return reply;
}

// Token goes into the JSON text as it is, without escaping, so it must not hold quotes or
// backslashes.
inline std::string TokenReply(const std::string& Token)
{
    return R"({"access_token": ")" + Token + R"(", "token_type": "bearer", "expires_in": 3600})";
}

// A gray JPEG file of 64 x 48 pixels.
inline std::vector<uint8_t> GrayJpeg()
{
    QImage image(64, 48, QImage::Format_Grayscale8);
    // The gray value is x * 4, a ramp from 0 in column 0 to 252 in column 63. A wider image would
    // wrap in the cast: column 64 gives 256, stored as 0.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = static_cast<uchar>(x * 4);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return {bytes.begin(), bytes.end()};
}

// The link lines of the program log.
class TLinkLog final : public THvxInterfacedObject, public IApplicationLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IApplicationLog>(this, iid, obj); }
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool) override
    {
        if (Category == lcLink) Lines.push_back(Text);
        // The boxes for the user, with whether they came on the main thread.
        if (Category == 0 && Level == 3) Boxes.push_back({Text, IsMainThread()});
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
    // Compares whole lines, so a text that is just a part of a logged line is not found.
    bool Has(const std::string& Line) const { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }
    std::vector<std::string> Lines;
    std::vector<std::pair<std::string, bool>> Boxes;
};

// Builds a private program environment for each test: settings, log and scripted service are
// members, and two program-wide pointers, ObSettingsMgr and ApplicationBaseCore, are aimed at
// them. Because of these globals, two such fixtures must not live at the same time. Derived
// fixtures can rely on the service settings being saved before their own constructor runs.
class SoLinkTest : public ::testing::Test {
protected:
    SoLinkTest()
    {
        orbenta::testing::TestApp();
        // The folders come first because std::ofstream creates a file but not the folders leading
        // to it.
        std::filesystem::create_directories(temp.PathOf("work"));
        std::filesystem::create_directories(temp.PathOf("shared/Config"));
        std::ofstream(temp.PathOf("work/Orbenta.ini")) << "";
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        settings = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, temp.PathOf("work"));
        settings->SetDataFolder(temp.PathOf("shared"));
        // A bare pointer; the fixture keeps ownership. It is set before SaveSecondOpinionCfg,
        // which receives the values but no settings manager.
        ObSettingsMgr = settings.get();
        log = MakeIntf<TLinkLog>();
        core.ApplicationLog = log;
        previousCore = ApplicationBaseCore;
        ApplicationBaseCore = &core;

        TSecondOpinionCfg cfg;
        cfg.baseurl = service.BaseUrl();
        cfg.organizationid = "org-1";
        cfg.clientid = "client-1";
        cfg.clientsecret = "secret-1";
        // The scripted service is built from the same certificates object, so this CA file belongs
        // to the certificate it presents.
        cfg.cafile = certificates.CaFile();
        SaveSecondOpinionCfg(cfg);

        // Clinic 3 and patient P1 are repeated in Image, so the image and this patient belong
        // together.
        patient.Data().DentistID = 3;
        patient.Data().PatientID = "P1";
        patient.Data().PatientSrcID = "K-7";
        patient.Data().FirstName = "Anna";
        patient.Data().LastName = "Berg";
    }
    ~SoLinkTest() override
    {
        // The destructor body runs before the members are destroyed, so the globals let go of the
        // settings and the core while both still exist. The core pointer returns to its earlier
        // value, whereas the settings pointer becomes null.
        ObSettingsMgr = nullptr;
        ApplicationBaseCore = previousCore;
    }

    // One value of the service's settings section.
    void PutSetting(const std::string& Key, const std::string& Value)
    {
        const std::unique_ptr<TCustomIniFile> ini = settings->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
        // An empty Value removes the key instead of storing an empty text. GetSetting returns an
        // empty text for a missing key, so it cannot tell the two apart.
        if (Value.empty())
            ini->DeleteKey(SoCfgSection, Key);
        else
            ini->WriteString(SoCfgSection, Key, Value);
        // GetSetting opens the settings anew, so the change has to be written out before this
        // object goes away.
        ini->UpdateFile();
    }
    std::string GetSetting(const std::string& Key)
    {
        return settings->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS)->ReadString(SoCfgSection, Key, "");
    }
    std::string TokenFile() const { return temp.PathOf("shared/Config/SoAt.json"); }

    // Every call of a whole analysis answers as the service does when all goes well.
    void ScriptWholeRun() { ScriptWholeRun(Reply(200, QueryReply(64, 48, {}))); }
    void ScriptWholeRun(const cloud_test::TScriptedReply& Query) { ScriptWholeRun(Query, Reply(204)); }
    // The other two overloads end here with a default query or upload reply. Each call is scripted
    // once, yet serves repeated requests: the queue tests run two images and ask several times on
    // one script.
    void ScriptWholeRun(const cloud_test::TScriptedReply& Query, const cloud_test::TScriptedReply& Upload)
    {
        service.Script("POST", TokenPath, Reply(200, TokenReply("t1")));
        service.Script("POST", PostPath,
                       Reply(200, R"({"image_ingestion_id": "ing-7", "presigned_url": {"url": ")" + service.BaseUrl() +
                                      UploadPath + R"(", "fields": [{"header": "key", "value": "k/1"}]}})"));
        service.Script("POST", UploadPath, Upload);
        service.Script("GET", QueryPath, Query);
    }

    // An image stored as Kind with these bytes, in analysis state State.
    std::unique_ptr<TDbImage2D> Image(const std::vector<uint8_t>& Bytes, int32_t Kind = 1,
                                      TSecondOpinionDataState State = TSecondOpinionDataState::sodastNone)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->SetClinicId(3);
        image->SetPatientId("P1");
        image->SetImageId("I1");
        // A TDateTime counts days, so adding 0.5 means noon of that day.
        image->SetCreatedTime(EncodeDate(2024, 3, 1) + 0.5);
        // A movable block has an address only while locked, hence the lock around the copy. The
        // handle then goes to the image with the blob and is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
        std::copy(Bytes.begin(), Bytes.end(), static_cast<uint8_t*>(GlobalLock(block)));
        GlobalUnlock(block);
        TDbImageBlob blob;
        blob.Kind = DbBlobImage;
        blob.Handle = block;
        blob.Size = static_cast<int32_t>(Bytes.size());
        // The Kind parameter ends up in Format; the blob's own Kind is DbBlobImage in each case.
        blob.Format = Kind;
        image->SetImageBitmap(blob);
        image->PhotoData().SecondOpinion->State = State;
        return image;
    }

    // Starts the link on the image and waits until it rests.
    bool RunUntilRest(TSecondOpinionLink& Link, TDbImage2D& Shown)
    {
        Link.Start(patient, Shown);
        // Being at rest does not mean success: a link that ended in solstNotProcessed is at rest
        // too, so callers have to check its state as well.
        return orbenta::testing::ProcessEventsUntil([&] { return !Link.IsBusy(); });
    }

    // The declaration order matters. The service is constructed from the certificates, and the
    // settings manager holds a pointer to the session. Members die in reverse order, so each user
    // goes before what it uses.
    cloud_test::TTestCertificates certificates;
    cloud_test::TScriptedHttpsService service{certificates};
    testing_support::TTempFolder temp{"so-link"};
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> settings;
    IntfPtr<TLinkLog> log;
    TApplicationBaseCore core;
    TApplicationBaseCore* previousCore = nullptr;
    TDbPatient patient;
};

}  // namespace orbenta::so_test
