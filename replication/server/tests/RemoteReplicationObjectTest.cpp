// The replication object's parts that need no client: the patient lock list, the record
// conversions, the patient link of a database without external patient IDs and the data-version
// check on a backend of the test tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbConnection.h"
#include "model/tests/storage_api/TestDbBackend.h"
#include "platform/tests/TestSupport.h"
#include "replication/server/PatientLockList.h"
#include "replication/server/RemoteReplicationObject.h"
#include "replication/server/ReplicationServerMaps.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// Connections are identities only here.
const auto* const first = reinterpret_cast<const TConnectionProtocol*>(0x1000);
const auto* const second = reinterpret_cast<const TConnectionProtocol*>(0x2000);

// CheckPatientLock both tests and takes the lock: a call that does not throw leaves the calling
// connection as the patient's holder, so the order of the calls below matters.
TEST(PatientLockList, AConnectionHoldsTheLastPatientItTouchedUntilItMovesOnOrGoes)
{
    TPatientLastCmdInfoList locks;
    locks.CheckPatientLock(first, "S1", "1", "P1", "SyncGetImage");
    // The same connection again, on the same patient: never refused.
    EXPECT_NO_THROW(locks.CheckPatientLock(first, "S1", "1", "P1", "SyncDeleteImages"));
    // MessageOf hands back the text of the exception; the refusal names the patient, not the
    // holder.
    EXPECT_EQ("This patient (P1) is already being replicated by another user",
              MessageOf([&] { locks.CheckPatientLock(second, "S2", "1", "P1", "SyncGetImage"); }));
    // The same key in another clinic is another patient.
    EXPECT_NO_THROW(locks.CheckPatientLock(second, "S2", "2", "P1", "SyncGetImage"));

    // Touching P2 gives up the first connection's hold on P1. The second connection can then take
    // P1, and the first is refused when it comes back for it.
    locks.CheckPatientLock(first, "S1", "1", "P2", "SyncGetImage");
    EXPECT_NO_THROW(locks.CheckPatientLock(second, "S2", "1", "P1", "SyncGetImage"));
    EXPECT_NE("", MessageOf([&] { locks.CheckPatientLock(first, "S1", "1", "P1", "SyncGetImage"); }));

    // Removing a connection frees the patient it held last, here P1, so the first connection gets
    // it without waiting for anything else.
    locks.RemoveConnection(second);
    EXPECT_NO_THROW(locks.CheckPatientLock(first, "S1", "1", "P1", "SyncGetImage"));
}

// A client whose connection broke half-open comes back on a new connection with its session: it
// takes its old connection's lock over, which another client, or one without a session, cannot.
TEST(PatientLockList, ANewConnectionOfTheSameSessionTakesTheLockOver)
{
    // A third identity, used with the session S1 that the first connection also gives.
    const auto* const again = reinterpret_cast<const TConnectionProtocol*>(0x3000);
    TPatientLastCmdInfoList locks;
    locks.CheckPatientLock(first, "S1", "1", "P1", "SyncInsertImage");
    EXPECT_NE("", MessageOf([&] { locks.CheckPatientLock(second, "", "1", "P1", "SyncGetImage"); }));
    EXPECT_NO_THROW(locks.CheckPatientLock(again, "S1", "1", "P1", "SyncInsertImage"));
    // The takeover works in one direction only. The first connection still gives session S1, yet
    // it is refused, or two connections of one session could pull the lock back and forth.
    EXPECT_NE("", MessageOf([&] { locks.CheckPatientLock(first, "S1", "1", "P1", "SyncInsertImage"); }))
        << "the old connection has lost the lock";
    // The old connection's end does not free the new one's lock.
    locks.RemoveConnection(first);
    // A refusal here proves that the lock was still held after the removal. Had RemoveConnection
    // gone by session or by patient, P1 would be free and S2 would get it.
    EXPECT_NE("", MessageOf([&] { locks.CheckPatientLock(second, "S2", "1", "P1", "SyncGetImage"); }));

    // Without a session nothing is taken over.
    locks.CheckPatientLock(second, "", "1", "P2", "SyncGetImage");
    EXPECT_NE("", MessageOf([&] { locks.CheckPatientLock(first, "", "1", "P2", "SyncGetImage"); }));
}

TEST(ReplicationServerMaps, ClinicsCrossBothWaysAndAClinicIdThatIsNoNumberIsRefused)
{
    IntfPtr<IPersistentValues> dentist = PvFactory().CreateValues(std::string());
    // The leading zero is deliberate: the clinic number is parsed, so "07" becomes 7 and comes
    // back below as "7", not as the text that went in.
    dentist->SetString("DENTISTID", "07");
    dentist->SetString("DENT_NAME", "Praxis Süd");
    dentist->SetString("DENT_TRANSPORTLOG", "log");
    dentist->SetString("DENT_FDATABASEID", "/srv/second");
    TDbClinic clinic;
    DentistToDbClinic(*dentist, clinic);
    EXPECT_EQ(7, clinic.Data()->ClinicID);
    EXPECT_EQ("Praxis Süd", clinic.Data()->ClinicName);
    EXPECT_EQ("/srv/second", clinic.Data()->LocalFDbPath);

    IntfPtr<IPersistentValues> back = PvFactory().CreateValues(std::string());
    DbClinicToDentist(clinic, *back);
    EXPECT_EQ("7", back->GetString("DENTISTID", ""));
    EXPECT_EQ("Praxis Süd", back->GetString("DENT_NAME", ""));
    EXPECT_EQ("log", back->GetString("DENT_TRANSPORTLOG", ""));
    EXPECT_EQ("/srv/second", back->GetString("DENT_FDATABASEID", ""));
    // The city was never set, yet the default "absent" is not returned: the conversion back writes
    // the field even when it is empty.
    EXPECT_EQ("", back->GetString("DENT_CITY", "absent"));

    // "1a" shows that a leading digit is not enough: the whole text must be a number. The message
    // quotes the text as it was given.
    for (const char* text : {"x", "", "1a"}) {
        dentist->SetString("DENTISTID", text);
        EXPECT_EQ(std::string("'") + text + "' is not a valid integer value",
                  MessageOf([&] { DentistToDbClinic(*dentist, clinic); }));
    }
}

TEST(ReplicationServerMaps, ThePatientListNamesEachPatientByItsWidenedKey)
{
    TReplicationV1PatientInfoSmallList list;
    // One key is already widened and the next is not. Both must come out 30 characters long: "v",
    // 27 spaces and "12" stays as it is, while "ABC" gets 27 spaces in front.
    list.Add({PadIdKey30("v12"), 45000.5});
    list.Add({"ABC", 45001.0});
    IntfPtr<IPersistentValues> result = V1PatientListToReplicatePatientList(list);
    IntfPtr<IPersistentValues> patients = result->GetValues("Patients", false);
    ASSERT_EQ(2, patients->GetCount());
    IntfPtr<IPersistentValues> a = patients->GetValuesAt(0, false), b = patients->GetValuesAt(1, false);
    EXPECT_EQ("v" + std::string(27, ' ') + "12", a->GetName());
    EXPECT_DOUBLE_EQ(45000.5, a->GetDateTime("ChangedDate", 0));
    EXPECT_EQ(std::string(27, ' ') + "ABC", b->GetName());
    EXPECT_DOUBLE_EQ(45001.0, b->GetDateTime("ChangedDate", 0));
}

// Gives each test a replication object on an in-process test backend. A test picks the database
// profile through Backend(), which must be called before object or backend is used.
class ReplicationObjectOnTestBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    }
    // Goes from user to used: the object holds plain pointers to the backend and the lock list,
    // and the backend was built on the factory list's dependencies. The language manager is
    // switched off last.
    void TearDown() override
    {
        object.reset();
        backend.reset();
        factories.reset();
        GlobalLangManager->SetActive(false);
    }
    // Sets up a new backend and a new object on it, so no open connection carries over from an
    // earlier call. The returned reference is good until the next call or TearDown.
    TTestDbBackend& Backend(TTestDbProfile profile)
    {
        backend = MakeOwned<TTestDbBackend>(&factories->Dependencies(), profile);
        object = std::make_unique<TRemoteReplicationObject>(TReplicationObjectContext{backend.get(), &locks, {}});
        return *backend;
    }

    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TTestDbBackend> backend;
    // Handed to the object by address and kept across Backend() calls, so objects made in one test
    // share it.
    TPatientLastCmdInfoList locks;
    std::unique_ptr<TRemoteReplicationObject> object;
};

TEST_F(ReplicationObjectOnTestBackend, WithoutExternalPatientIdsThePatientIdIsTheWidenedLink)
{
    Backend(TTestDbProfile::Paradox);
    EXPECT_EQ(std::string(27, ' ') + "123", object->ResolvePatientLink(1, "123"));
    // A leading "v" stays in front and the spaces go after it, where "123" gets them all in front;
    // both results have 30 characters.
    EXPECT_EQ("v" + std::string(27, ' ') + "12", object->ResolvePatientLink(1, "v12"));
    // An empty link is refused instead of being widened to a key of blanks.
    EXPECT_EQ("Patient link ID is empty", MessageOf([&] { object->ResolvePatientLink(1, ""); }));
    // No look-up by link on such a database.
    for (const std::string& call : backend->Calls) EXPECT_EQ(std::string::npos, call.find("ByLink")) << call;
}

TEST_F(ReplicationObjectOnTestBackend, TheDataVersionIsCheckedAndStampedWhenTheConnectionOpens)
{
    // Stored is the version in the database before opening, After the one expected once it is
    // open.
    struct TCase {
        const char* Stored;
        const char* After;  // nullptr: refused
    };
    // Nothing stored and the older "1" are both raised to "2", "2" stays, and the newer "7" is
    // left alone, never lowered. Text that is no number stops the opening.
    for (const TCase& c : {TCase{"", "2"}, TCase{"1", "2"}, TCase{"2", "2"}, TCase{"7", "7"}, TCase{"two", nullptr}}) {
        TTestDbBackend& db = Backend(TTestDbProfile::Firebird);
        db.SetDataVersion(c.Stored);
        if (c.After == nullptr) {
            const std::string expected = std::string("Orbenta data version '") + c.Stored + "' is not a valid integer";
            EXPECT_EQ(expected, MessageOf([&] { object->GetDbConnection(); }));
            // Closed again: the next call is refused as well.
            EXPECT_FALSE(db.IsConnected());
            // If the failed check had left the connection open, this second call would find it
            // ready and pass without a check.
            EXPECT_EQ(expected, MessageOf([&] { object->GetDbConnection(); }));
            continue;
        }
        object->GetDbConnection();
        EXPECT_TRUE(db.IsConnected());
        EXPECT_EQ(c.After, db.GetDataVersion()) << c.Stored;
        // Stamped on opening only.
        db.SetDataVersion("1");
        // The connection is already open, so the "1" written behind its back stays; a fresh
        // opening would have raised it to "2", as in the second case.
        object->GetDbConnection();
        EXPECT_EQ("1", db.GetDataVersion());
    }
}

}  // namespace
}  // namespace orbenta
