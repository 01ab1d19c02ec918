/*
 * Works through the command queue on its own thread, levelling one patient at a time between the
 * local database and a server. For each command, ReplicatePatient connects if needed, loads an
 * info from both sides into infos_, inserts a missing patient, applies deletions, copies differing
 * images and, if something changed, writes the patient record last. Local database work goes
 * through Synchronised, which has the main thread run it while this one waits; server calls are
 * made directly here. The steps share command_, localPatientId_, infos_ and changed_, which are
 * set anew for each command. Progress and errors leave through post_.
 */
#include "remoting/replication/ReplicationThread.h"

#include <chrono>
#include <cmath>

#include "foundation/util/IsoDates.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientValues.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "remoting/RemotingErrors.h"
#include "remoting/replication/CompareLists.h"

namespace orbenta {

namespace {

// The level travels as the value of a Log report, and the manager passes it on to LogReplication.
constexpr int32_t LevelDetail = 0;
constexpr int32_t LevelNormal = 1;
// Two change times closer than this are the same time.
constexpr double OneMillisecond = 1.0 / (24.0 * 60.0 * 60.0 * 1000.0);

// The thread was asked to stop while it waited for the main thread.
class EReplicationTerminated : public Exception {
public:
    EReplicationTerminated() : Exception("Replication terminated") {}
};

IntfPtr<IPersistentValues> CopyOf(IPersistentValues& values)
{
    return Supports<IPersistentValues>(values.Clone());
}

// The patient record over a value set, for the API's stubs.
std::unique_ptr<pv::TPatient> PatientOver(IPersistentValues& values)
{
    return pv::TPatient::CreateFrom<pv::TPatient>(&values, false, true);
}

// An image entry's values of an info.
struct TImageEntry {
    std::string Guid;
    std::string ImageId;
    uint32_t Crc = 0;
    TDateTime Changed = 0;
};

// The name of the value set is the image's GUID, by which the two sides are matched; the image ID
// belongs to one database. Missing values read as an empty text or 0.
TImageEntry EntryAt(TReplicatePatientInfoExt& info, int32_t index)
{
    IntfPtr<IPersistentValues> entry = info.GetImage(index);
    return {entry->GetName(), entry->GetString("ImageID", ""), entry->GetCardinal("ImageCrc", 0),
            entry->GetDateTime("ChangedDate", 0)};
}

}  // namespace

// The two reconnect settings are read through api_, because the parameter is already moved from,
// so api_ has to be declared ahead of them in the class. The thread is started in the body, when
// the client has been set up, since Execute uses it at once.
TReplicationThread::TReplicationThread(TReplicationCommands& commands, TDbConnection& db,
                                       std::unique_ptr<TReplicationTcpClient> api, TReplicationPost post,
                                       std::function<void()> onEnd)
    : commands_(commands),
      store_(db),
      api_(std::move(api)),
      post_(std::move(post)),
      onEnd_(std::move(onEnd)),
      maxReconnectAttempts_(api_->MaxReconnectAttempts),
      waitForReconnectTime_(api_->WaitForReconnectTime)
{
    // A worker thread never pumps the window system: every wait of the client ends after its
    // WaitForDataTimeOut.
    api_->TcpClient().UseMessageLoop = false;
    thread_ = std::thread([this] { Execute(); });
}

TReplicationThread::~TReplicationThread()
{
    Terminate();
    WaitFor();
}

void TReplicationThread::Terminate()
{
    {
        // Set under the mutex that Pause uses. Otherwise the flag could change between its check
        // and its sleep, and the wake-up would be lost for the whole pause.
        std::lock_guard lock(pauseMutex_);
        terminated_ = true;
    }
    pauseWake_.notify_all();
    // A call that waits for a silent or stalled server ends now, not after its time-out.
    api_->Client().Abort();
}

void TReplicationThread::WaitFor()
{
    if (thread_.joinable()) thread_.join();
}

// An error ends just the patient it came from: it is reported, and the loop takes the next
// command. A stop noticed while waiting for the main thread is swallowed without a message. The
// end callback comes last, after the disconnect, because the manager then regards the run as over.
void TReplicationThread::Execute()
{
    try {
        // The queue is closed under its lock when it runs dry: a patient queued while this run
        // ends goes to the next run instead of being lost.
        while (const TReplicationCommand* command = commands_.NextOrClose()) {
            try {
                ReplicatePatient(*command);
            } catch (const EReplicationTerminated&) {
            } catch (const std::exception& e) {
                Post(TReplicationReport::Error, e.what());
            }
            // Sent after success and failure alike, so that no "Connected to" text outlives its
            // patient.
            Post(TReplicationReport::Status, "");
        }
    } catch (const std::exception& e) {
        Post(TReplicationReport::Error, e.what());
    }
    try {
        api_->Disconnect();
    } catch (const std::exception&) {
    }
    finished_ = true;
    if (onEnd_) onEnd_();
}

// --- reports ----------------------------------------------------------------------------------

void TReplicationThread::Post(TReplicationReport report, const std::string& text, int32_t value)
{
    if (post_) post_(report, text, value);
}

void TReplicationThread::Log(const std::string& text, int32_t level) { Post(TReplicationReport::Log, text, level); }

void TReplicationThread::ServerLog(const std::string& text, int32_t level)
{
    Log(Format("%s: %s", api_->GetName(), text), level);
}

std::string TReplicationThread::SideName(int32_t side)
{
    return side == LocalSide ? command_->Description : api_->GetName();
}

// A negative side leaves its half out, as for loading and deleting, which have no target.
std::string TReplicationThread::SideParts(int32_t source, int32_t target)
{
    std::string parts;
    if (source >= 0) parts += " from \"" + SideName(source) + "\"";
    if (target >= 0) parts += " to \"" + SideName(target) + "\"";
    return parts;
}

std::string TReplicationThread::ClinicText() const { return IntToStr(command_->ClinicId); }

// --- waiting ----------------------------------------------------------------------------------

void TReplicationThread::Pause(uint32_t ms)
{
    std::unique_lock lock(pauseMutex_);
    pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
}

// An error of the work is thrown again on this thread as a plain Exception, whatever its type was.
// ReplicateImages therefore treats it as a failed image and not as a connection problem to be
// retried.
void TReplicationThread::Synchronised(const std::function<void(TLocalReplicationStore&)>& work)
{
    struct TCall {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        bool Abandoned = false;
        std::string Error;
        std::function<void()> Work;
    };
    // Shared with the queued lambda, which may run after this thread has given up. It then still
    // finds a valid mutex and the Abandoned flag, and leaves Work alone, whose references are gone
    // by then.
    auto call = std::make_shared<TCall>();
    call->Work = [this, &work] { work(store_); };
    QueueToMainThread([call] {
        {
            std::lock_guard lock(call->Mutex);
            if (call->Abandoned) return;
        }
        // The thread waits meanwhile: it cannot abandon the call while the main thread runs it.
        std::string error;
        try {
            call->Work();
        } catch (const std::exception& e) {
            error = e.what();
            // An empty Error means success to the waiting thread, so a failure without a text
            // needs one.
            if (error.empty()) error = "Error in synchronized method";
        }
        std::lock_guard lock(call->Mutex);
        call->Error = error;
        call->Finished = true;
        call->Done.notify_all();
    });
    std::unique_lock lock(call->Mutex);
    while (!call->Finished) {
        if (terminated_) {
            call->Abandoned = true;
            throw EReplicationTerminated();
        }
        // Terminate wakes Pause but not this wait, so the flag is polled and a stop is noticed
        // after about 100 ms. Without that, a main thread that joins this one while a call is
        // queued would wait forever.
        call->Done.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (!call->Error.empty()) throw Exception(call->Error);
}

// --- one patient --------------------------------------------------------------------------

bool TReplicationThread::ReplicatePatient(const TReplicationCommand& command)
{
    // The order of the steps matters: a missing patient is inserted before the images, which need
    // one to belong to, and the record is written last, when the image IDs for its saved views are
    // known. The result is false after a stop or when an image failed.
    changed_ = false;
    imagesComplete_ = true;
    // The pointer stays good for the whole run: the queue keeps taken commands until Clear, which
    // the manager calls after joining this thread.
    command_ = &command;
    localPatientId_ = command.PatientId;
    // Consecutive commands for the same host and port share one connection.
    if (api_->IsConnected() && (api_->GetHost() != command.Host || api_->GetPort() != command.Port))
        api_->Disconnect();
    if (!api_->IsConnected()) ConnectAndCheckVersion();

    LoadPatientInfos();
    // The side with the later PAT_CHANGEDDATE becomes the source, and a side without the patient
    // is passed over. With local 10:00 and server 10:05, source goes from 0 to 1. The comparison
    // is strict, so equal dates leave the local side as the source.
    int32_t source = -1;
    for (int32_t side = 0; side < SideCount; ++side) {
        if (!infos_[side]->GetPatientExists()) continue;
        if (source < 0 || infos_[side]->GetPatient()->GetDateTime("PAT_CHANGEDDATE", 0) >
                              infos_[source]->GetPatient()->GetDateTime("PAT_CHANGEDDATE", 0))
            source = side;
    }
    if (source < 0)
        throw Exception(Format("Replicate patient error: no patient data found for patient '%s'", command.PatientLink));
    // A copy, because a new patient ID and the new date are written into it below, while infos_
    // keeps what was loaded.
    IntfPtr<IPersistentValues> patient = CopyOf(*infos_[source]->GetPatient());

    for (int32_t side = 0; side < SideCount; ++side) {
        if (!infos_[side]->GetPatientExists()) InsertPatient(*patient, source, side);
        if (terminated_) return false;
    }
    const bool imagesDone = ReplicateImages();
    if (terminated_) return false;
    if (!imagesDone) {
        // The patient is not stamped as replicated: the images that failed are tried again at the
        // next run, and the user learns that this one was incomplete.
        Post(TReplicationReport::Error,
             Format("Replication of patient '%s' is incomplete: images could not be replicated. They are tried "
                    "again at the next replication.",
                    command.PatientLink));
        return false;
    }
    if (changed_) {
        // Taken once and written to both sides, the source included, so that they get the same
        // date. When no step changed anything, neither record is touched.
        patient->SetDateTime("PAT_CHANGEDDATE", Now());
        patient->GetValues("PAT_DELETEDIMAGES", true);
        for (int32_t side = 0; side < SideCount; ++side) {
            if (side == source) {
                UpdatePatient(*patient, source, side);
            } else {
                // Saved views name images by the IDs of the source database, so the other side
                // gets a copy that carries its own IDs.
                IntfPtr<IPersistentValues> copy = CopyOf(*patient);
                RemapSavedViews(*copy, *patient, *infos_[source], *infos_[side]);
                UpdatePatient(*copy, source, side);
            }
            if (terminated_) return false;
        }
    }
    return true;
}

// A server that reports no data version, or 0, is accepted as it is. Otherwise only data version 2
// gets through, and a server version other than 0 must not be lower. Data 3 fails at once, data 2
// with server 1 asks for a newer server, and data 1 with server 1 passes these two tests but fails
// the last one. A text that is no integer is an error.
void TReplicationThread::ConnectAndCheckVersion()
{
    const TReplicationCommand& command = *command_;
    api_->SetHost(command.Host);
    api_->SetPort(command.Port);
    const std::string where =
        command.Description.empty() ? Format("%s:%d", command.Host, command.Port) : command.Description;
    Post(TReplicationReport::Status, Format("Connecting to %s...", where));
    api_->Connect();
    Post(TReplicationReport::Status, Format("Connected to %s", where));

    std::unique_ptr<TDatabaseInfo> info = TDatabaseInfo::Create();
    api_->GetDbInfo(*info);
    const std::string serverText = info->GetServerDataVersion(), dataText = info->GetDataVersion();
    int32_t serverVersion = 0, dataVersion = 0;
    if (!serverText.empty() && !TryStrToInt(serverText, serverVersion))
        throw Exception(Format("Server data version '%s' is not a valid integer", serverText));
    if (!dataText.empty() && !TryStrToInt(dataText, dataVersion))
        throw Exception(Format("Remote database version '%s' is not a valid integer", dataText));
    if (dataVersion == 0) return;
    if (dataVersion > 2)
        throw Exception(Format("Data version '%s' is newer then  Orbenta supports. Please upgrade the replication client",
                               dataText));
    if (serverVersion != 0 && serverVersion < dataVersion)
        throw Exception(Format("Remote data version '%s' is newer then  the data version of the replication server. "
                               "Please upgrade the replication server",
                               dataText));
    if (dataVersion < 2)
        throw Exception(Format("Remote data version '%s' is older then  the data version of Orbenta. Please upgrade "
                               "the replication server",
                               dataText));
}

void TReplicationThread::LoadPatientInfos()
{
    infos_.clear();
    std::unique_ptr<TReplicatePatientInfoExt> local;
    Synchronised([&](TLocalReplicationStore& store) {
        local = store.GetPatientInfo(command_->ClinicId, command_->PatientLink);
        // A command may name the patient by its link alone.
        if (localPatientId_.empty() && local->GetPatientExists())
            localPatientId_ = store.PatientIdOfLink(command_->ClinicId, command_->PatientLink);
    });
    // infos_ is indexed by side, so the local info has to be added before the server's.
    infos_.push_back(std::move(local));
    ServerLog("GetReplicatePatientInfo", LevelDetail);
    infos_.push_back(api_->GetReplicatePatientInfo(ClinicText(), command_->PatientLink));
    TReplicatePatientInfoExt& server = *infos_[1];
    // This record may become the source and be inserted locally, where later runs look the patient
    // up by its link.
    if (server.GetPatientExists() && server.GetPatient()->GetString("PAT_PATIENTLINK", "").empty())
        server.GetPatient()->SetString("PAT_PATIENTLINK", command_->PatientLink);
}

// --- deletions and the compare lists ---------------------------------------------------------

void TReplicationThread::ProcessDeletions()
{
    // Merges the deletion lists of both sides without repeats, then removes each listed image
    // wherever it is left. With A listed locally and A and B on the server, both sides lose A and
    // B.
    std::vector<std::string> deleted;
    for (const std::unique_ptr<TReplicatePatientInfoExt>& info : infos_) {
        IntfPtr<IPersistentValues> list = info->GetDeletedImages();
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            const std::string guid = list->GetStringAt(i, "");
            if (!guid.empty() && std::find(deleted.begin(), deleted.end(), guid) == deleted.end())
                deleted.push_back(guid);
        }
    }
    if (deleted.empty()) return;
    changed_ = true;
    for (int32_t side = 0; side < SideCount; ++side) {
        TReplicatePatientInfoExt& info = *infos_[side];
        Log("Deleting images" + SideParts(side, -1), LevelNormal);
        if (side != LocalSide) {
            // The server is asked to delete just what its info lists, and is not called when that
            // is nothing.
            std::vector<std::string> present;
            for (const std::string& guid : deleted)
                if (info.ContainsImage(guid)) present.push_back(guid);
            if (present.empty()) continue;
            api_->DeleteImages(ClinicText(), command_->PatientLink, present);
            for (const std::string& guid : present) info.RemoveImageInfo(guid);
            continue;
        }
        // The screen knows an image by its database ID, not by the version key of the info.
        std::vector<std::string> removed;
        // The IDs are looked up ahead of DeleteImages, since a deleted image may no longer be
        // found. They are reported further down, once the deletion has succeeded.
        Synchronised([&](TLocalReplicationStore& store) {
            for (const std::string& guid : deleted) {
                if (!info.ContainsImage(guid)) continue;
                if (std::string imageId = store.FindImage(command_->ClinicId, localPatientId_, guid); !imageId.empty())
                    removed.push_back(std::move(imageId));
            }
            store.DeleteImages(command_->ClinicId, command_->PatientLink, deleted);
        });
        for (const std::string& guid : deleted) info.RemoveImageInfo(guid);
        for (const std::string& imageId : removed) Post(TReplicationReport::ImageChanged, imageId, 2);
    }
}

// Fills one row per image GUID with a slot for each side, then removes the rows that need no work
// or cannot be matched. What is left in compare is what ReplicateImages goes through.
void TReplicationThread::InitImagesCompareList(TImagesCompareList& compare)
{
    const std::string& link = command_->PatientLink;
    std::vector<std::string> duplicates;
    for (int32_t side = 0; side < SideCount; ++side) {
        const char* sideName = side == LocalSide ? "local" : "remote";
        TReplicatePatientInfoExt& info = *infos_[side];
        for (int32_t i = 0; i < info.GetImageCount(); ++i) {
            const TImageEntry entry = EntryAt(info, i);
            if (entry.Guid.empty()) {
                Log(Format("Replication: Skipping image %s:%s because its ImageGuid is not set", link,
                           UnpadIdKey(entry.ImageId)),
                    LevelNormal);
                continue;
            }
            TImageCompare& slot = compare.GetEntry(entry.Guid, side);
            if (slot.Present) {
                Log(Format("Replication: Duplicate image guid %s in patient %s on %s DB (%s and %s)", entry.Guid, link,
                           sideName, UnpadIdKey(entry.ImageId), UnpadIdKey(slot.ImageId)),
                    LevelNormal);
                // The first image stays in the slot, but the GUID is noted and its row is removed
                // for both sides below, because nothing here tells which of the two images is the
                // counterpart of the other side's.
                duplicates.push_back(entry.Guid);
                continue;
            }
            slot.ImageId = entry.ImageId;
            slot.ChangeTime = entry.Changed;
            slot.Checksum = entry.Crc;
            slot.Present = true;
        }
    }
    // The rows are still unfiltered here; ReplicateImages checks the same flag before it uses
    // them.
    if (terminated_) return;
    // Runs backwards, because Delete moves the later rows up.
    for (int32_t index = compare.Count() - 1; index >= 0; --index) {
        TImageCompareList& image = compare.GetItem(index);
        if (std::find(duplicates.begin(), duplicates.end(), image.ImageGuid) != duplicates.end()) {
            Log(Format("Replication: Skipping images in patient %s with guid %s, because there are duplicates", link,
                       image.ImageGuid),
                LevelNormal);
            compare.Delete(index);
            continue;
        }
        const TImageCompare* latest = nullptr;
        for (int32_t side = 0; side < image.Count(); ++side) {
            const TImageCompare& entry = image.GetItem(side);
            if (entry.Present && (latest == nullptr || entry.ChangeTime > latest->ChangeTime)) latest = &entry;
        }
        if (latest == nullptr) throw Exception("InitPatientImagesCompareList: LatestChanged cannot be nil");
        // A row stays if a side lacks the image, is a millisecond or more away from the latest
        // time, or has another checksum. Times 0.4 ms apart with equal checksums are dropped;
        // times 2 ms apart stay whatever the checksums say.
        bool differs = false;
        for (int32_t side = 0; side < image.Count(); ++side) {
            const TImageCompare& entry = image.GetItem(side);
            const char* sideName = side == LocalSide ? "local" : "remote";
            const std::string prefix =
                Format("Replication: Download needed for image %s:%s in %s DB", link,
                       entry.Present ? UnpadIdKey(entry.ImageId) : image.ImageGuid, sideName);
            if (!entry.Present) {
                Log(prefix + ": Image isn't present", LevelDetail);
                differs = true;
            } else if (std::fabs(entry.ChangeTime - latest->ChangeTime) >= OneMillisecond) {
                Log(Format("%s: ImageTime is different: %s/%s", prefix, DateTimeToIsoStr(entry.ChangeTime),
                           DateTimeToIsoStr(latest->ChangeTime)),
                    LevelDetail);
                differs = true;
            } else if (entry.Checksum != latest->Checksum) {
                Log(Format("%s: CRC is different: %d/%d", prefix, entry.Checksum, latest->Checksum), LevelDetail);
                differs = true;
            }
        }
        if (!differs) compare.Delete(index);
    }
}

// --- images ---------------------------------------------------------------------------------

bool TReplicationThread::ReplicateImages()
{
    // Deletions come before the comparison. An image deleted on one side but still held by the
    // other would otherwise look like a missing one and be copied back.
    ProcessDeletions();
    TImagesCompareList compare(SideCount);
    InitImagesCompareList(compare);
    for (int32_t index = 0; index < compare.Count() && !terminated_; ++index) {
        TImageCompareList& image = compare.GetItem(index);
        for (int32_t attempt = 0;; ++attempt) {
            try {
                // Tells InsertImage that an earlier attempt at this image may already have reached
                // the server.
                retrying_ = attempt > 0;
                ReplicateImage(image);
                break;
            } catch (const EReplicationTerminated&) {
                // Caught ahead of the general handler, which would count the stop as a failed
                // image and go on.
                throw;
            } catch (const EConnectionClosed& e) {
                ServerLog(Format("Unexpected connection problem (%d/%d): ", attempt + 1, maxReconnectAttempts_) +
                              e.what(),
                          LevelNormal);
                try {
                    api_->Disconnect();
                } catch (const std::exception&) {
                }
                Pause(waitForReconnectTime_);
                // With maxReconnectAttempts_ 3 an image is tried up to four times: attempts 0 to 2
                // wait and go round again, and attempt 3 waits too but then throws, as 3 + 1 > 3.
                // The exception gives up the patient's remaining images, and Execute reports it.
                if (attempt + 1 > maxReconnectAttempts_) throw;
            } catch (const EHvxReadWriteTimeOut& e) {
                // Unlike a closed connection, a time-out is not retried in this run. The
                // connection is dropped all the same, since a late answer on it could be taken for
                // the reply to the next call.
                imagesComplete_ = false;
                Log(Format("Timeout exception with image, skipping image: %s", e.what()), LevelNormal);
                try {
                    api_->Disconnect();
                } catch (const std::exception&) {
                }
                Pause(waitForReconnectTime_);
                break;
            } catch (const std::exception& e) {
                // Makes the method return false, so that ReplicatePatient reports the patient as
                // incomplete and writes no new date. The remaining images are still replicated.
                imagesComplete_ = false;
                Log(Format("Patient '%s': Exception with image with guid %s: %s", command_->PatientLink,
                           image.ImageGuid, e.what()),
                    LevelNormal);
                break;
            }
        }
    }
    return imagesComplete_;
}

// Loads the image from the side with the latest change time and writes it to a side that lacks it
// or has another time. It is loaded in full when a side lacks it or when both time and checksum
// differ; otherwise its properties do. Take local 10:00 and server 11:00 with equal checksums:
// latestSide goes from 0 to 1, GetImageInfo fetches the properties, and the local image gets a
// properties-only update. With different checksums, GetImage and a full update take their place.
void TReplicationThread::ReplicateImage(TImageCompareList& image)
{
    const std::string& guid = image.ImageGuid;
    bool needsFullImage = false, differs = false;
    int32_t latestSide = -1;
    for (int32_t side = 0; side < image.Count(); ++side) {
        const TImageCompare& entry = image.GetItem(side);
        if (!entry.Present) {
            needsFullImage = differs = true;
            continue;
        }
        if (latestSide < 0) {
            latestSide = side;
            continue;
        }
        const TImageCompare& latest = image.GetItem(latestSide);
        if (entry.ChangeTime != latest.ChangeTime) {
            differs = true;
            if (entry.Checksum != latest.Checksum) needsFullImage = true;
            if (entry.ChangeTime > latest.ChangeTime) latestSide = side;
        }
    }
    if (latestSide < 0) throw Exception("ReplicatePatient: LatestImageCompare must be valid");
    if (!differs) return;

    std::unique_ptr<TObImageData> loaded;
    if (latestSide != LocalSide) {
        ServerLog(Format(needsFullImage ? "GetImage (%s-%s)" : "GetImageInfo (%s-%s)", command_->PatientLink, guid),
                  LevelNormal);
        loaded = needsFullImage ? api_->GetImage(ClinicText(), command_->PatientLink, guid)
                                : api_->GetImageInfo(ClinicText(), command_->PatientLink, guid);
        TImageSysMeta& meta = loaded->GetSysMeta();
        const std::string id = UnpadIdKey(meta.GetImageID());
        // Without a version number, the ID supplies it: "v12" gives 12. If no number follows the
        // v, it stays 0.
        if (meta.GetImageVNum() == 0 && !id.empty() && id[0] == 'v')
            meta.SetImageVNum(static_cast<uint32_t>(StrToIntDef(id.substr(1), 0)));
    } else {
        Log(Format(needsFullImage ? "LoadImageComplete (%s-%s)" : "LoadImage (%s-%s)", command_->PatientLink, guid),
            LevelNormal);
        Synchronised([&](TLocalReplicationStore& store) {
            loaded = store.LoadImage(command_->ClinicId, localPatientId_, command_->PatientLink, guid, !needsFullImage);
        });
    }
    if (!loaded || !loaded->Values()) return;
    Log(Format("Image %s loaded", DateTimeToIsoStr(loaded->GetImageMeta().GetSavedTime())) + SideParts(latestSide, -1),
        LevelNormal);

    const TImageCompare& latest = image.GetItem(latestSide);
    for (int32_t side = 0; side < image.Count(); ++side) {
        TImageCompare& entry = image.GetItem(side);
        if (!entry.Present) {
            const uint32_t number = InsertImage(*loaded, latestSide, side);
            if (number != 0) {
                // RemapSavedViews looks up the target's image IDs in this info later, so the new
                // image has to be entered. Number 12 becomes the padded form of "v12".
                infos_[side]->AddImage(PadIdKey20("v" + IntToStr(number)), guid, 0,
                                       loaded->GetImageMeta().GetChangedTime());
                // A repeated attempt at this image must not store it a second time.
                entry.Present = true;
                entry.ImageId = PadIdKey20("v" + IntToStr(number));
                entry.ChangeTime = latest.ChangeTime;
            }
        } else if (entry.ChangeTime != latest.ChangeTime) {
            UpdateImage(*loaded, latestSide, !needsFullImage, side);
            // Marks this side as level, so that a repeated attempt after a lost connection passes
            // it over.
            entry.ChangeTime = latest.ChangeTime;
        }
        if (terminated_) return;
    }
}

// Returns the number the target database gave the image, or 0 when a repeated attempt finds it on
// the server already and sends nothing.
uint32_t TReplicationThread::InsertImage(TObImageData& image, int32_t source, int32_t target)
{
    changed_ = true;
    Log(Format("Inserting image %s", DateTimeToIsoStr(image.GetImageMeta().GetChangedTime())) +
            SideParts(source, target),
        LevelNormal);
    TImageSysMeta& meta = image.GetSysMeta();
    if (target != LocalSide) {
        ServerLog(Format("InsertImageForReplication  (%s-%s)", UnpadIdKey(meta.GetPatientLink()), meta.GetImageGUID()),
                  LevelDetail);
        // The connection of an earlier attempt may have closed after the server stored the image.
        if (retrying_ && ServerHasImage(meta.GetImageGUID())) return 0;
        uint32_t number = 0;
        api_->InsertImageForReplication(image, number);
        return number;
    }
    Log(Format("InsertImageForReplication (%s-%s)", UnpadIdKey(meta.GetPatientLink()), meta.GetImageGUID()),
        LevelDetail);
    int32_t number = 0;
    Synchronised([&](TLocalReplicationStore& store) { number = store.InsertImage(image, localPatientId_); });
    Post(TReplicationReport::ImageChanged, meta.GetImageID(), 0);
    return static_cast<uint32_t>(number);
}

// propsOnly must match how ReplicateImage loaded the image: one fetched without its full content
// can serve for a properties update alone.
void TReplicationThread::UpdateImage(TObImageData& image, int32_t source, bool propsOnly, int32_t target)
{
    changed_ = true;
    const std::string saved = DateTimeToIsoStr(image.GetImageMeta().GetSavedTime());
    const std::string what =
        propsOnly ? Format("Updating image %s properties", saved)
                  : Format("Updating image %s with image time: %s", UnpadIdKey(image.GetSysMeta().GetImageID()), saved);
    if (target != LocalSide) {
        Log(what + SideParts(source, target), LevelNormal);
        ServerLog(propsOnly ? "UpdateImagePropsForReplication" : "UpdateImageForReplication", LevelDetail);
        if (propsOnly)
            api_->UpdateImagePropsForReplication(image);
        else
            api_->UpdateImageForReplication(image);
        return;
    }
    Synchronised([&](TLocalReplicationStore& store) {
        store.UpdateImage(image, command_->ClinicId, localPatientId_, propsOnly);
    });
    Log(what + SideParts(source, target), LevelNormal);
    // Reached after the store has taken the change; an exception from Synchronised skips the
    // report.
    Post(TReplicationReport::ImageChanged, image.GetSysMeta().GetImageID(), 1);
}

// Asks for the image's properties and takes the outcome as the answer. A connection failure says
// nothing about the image, so it goes on to the caller; taking it for a no would lead to a second
// insert. Other errors count as not there.
bool TReplicationThread::ServerHasImage(const std::string& guid)
{
    try {
        api_->GetImageInfo(ClinicText(), command_->PatientLink, guid);
        return true;
    } catch (const EHvxConnectionException&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// --- patients ---------------------------------------------------------------------------------

void TReplicationThread::InsertPatient(IPersistentValues& patient, int32_t source, int32_t target)
{
    changed_ = true;
    Log(Format("Inserting patient %s", command_->PatientLink) + SideParts(source, target), LevelNormal);
    const std::string line = Format("InsertPatientForReplication (%s)", command_->PatientLink);
    if (target != LocalSide) {
        ServerLog(line, LevelDetail);
        api_->InsertPatientForReplication(*PatientOver(patient));
        return;
    }
    Log(line, LevelDetail);
    std::string patientId;
    Synchronised([&](TLocalReplicationStore& store) { patientId = store.InsertPatient(patient); });
    // Written back into the caller's record, which ReplicatePatient uses again for the final
    // update.
    patient.SetString("PAT_PATIENTID", patientId);
    // The images of this run go to the patient the database just made.
    localPatientId_ = patientId;
}

void TReplicationThread::UpdatePatient(IPersistentValues& patient, int32_t source, int32_t target)
{
    changed_ = true;
    Log(Format("Update patient %s", command_->PatientLink) + SideParts(source, target), LevelNormal);
    const std::string line = Format("UpdatePatientForReplication (%s)", command_->PatientLink);
    if (target != LocalSide) {
        ServerLog(line, LevelDetail);
        api_->UpdatePatientForReplication(*PatientOver(patient));
        return;
    }
    Log(line, LevelDetail);
    // An error of the store comes back through Synchronised and ends this patient, with Execute
    // reporting it.
    Synchronised([&](TLocalReplicationStore& store) { store.UpdatePatient(patient); });
}

// Replaces the image IDs in the saved views by those of the target, with the GUID as the bridge:
// source ID "v12" leads to a GUID in sourceInfo, and that GUID to the target's ID, say "v40", in
// targetInfo. It has to run after ReplicateImages, which enters newly inserted images into the
// infos.
void TReplicationThread::RemapSavedViews(IPersistentValues& copy, IPersistentValues& sourcePatient,
                                         TReplicatePatientInfoExt& sourceInfo, TReplicatePatientInfoExt& targetInfo)
{
    const auto translate = [&](const std::string& id) -> std::string {
        const std::string plain = UnpadIdKey(id);
        if (plain.empty()) return {};
        for (int32_t i = 0; i < sourceInfo.GetImageCount(); ++i) {
            const TImageEntry entry = EntryAt(sourceInfo, i);
            if (UnpadIdKey(entry.ImageId) != plain) continue;
            return targetInfo.FindImageInfo(entry.Guid);
        }
        return {};
    };
    IntfPtr<IPersistentValues> views = copy.GetValues("PAT_SAVEDIMAGEVIEWS", true);
    IntfPtr<IPersistentValues> sourceViews = sourcePatient.GetValues("PAT_SAVEDIMAGEVIEWS", false);
    for (int32_t v = 0; v < sourceViews->GetCount(); ++v) {
        // The view is copied, so that the source record keeps its own IDs; ReplicatePatient may
        // write it after this side.
        IntfPtr<IPersistentValues> view = CopyOf(*sourceViews->GetValuesAt(v, false));
        IntfPtr<IPersistentValues> ids = view->GetValues("IMGV_IMAGEIDS", false);
        const int32_t count = ids->GetCount();
        std::vector<std::string> translated;
        // Collected first, because Clear empties the very list the IDs are read from. An ID
        // unknown to the source info becomes an empty text and keeps its place, so the others do
        // not shift.
        for (int32_t i = 0; i < count; ++i) translated.push_back(translate(ids->GetStringAt(i, "")));
        ids->Clear();
        for (const std::string& id : translated) ids->AddStringItem(id);
        views->AddValue(view.get());
    }
}

}  // namespace orbenta
