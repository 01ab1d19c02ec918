/*
 * These tests run the settings writers inside a transaction and check what ends up in the stores,
 * by reading the ini files with an independent Python parser and by loading the values back. The
 * fixture holds one program record and one shared record with every table field changed from its
 * default, so a key that is missing or written by the wrong writer can be told apart. The key
 * tables say which writer owns a key, and the expectations are derived from that column. The last
 * tests deal with StorageEngine.ini, which is written beside the stores and has rules of its own
 * for its folder, foreign sections and access rights.
 */
#include "foundation/settings/ProgramSettingsWriters.h"

#include <gtest/gtest.h>

#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/tests/settings/ProgramSettingsFixture.h"
#include "foundation/util/RecordKeys.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::ChangeField;
using testing_support::FieldText;
using testing_support::MessageOf;
using testing_support::ProgramSettingsTest;
using testing_support::RunToolCapture;
using testing_support::TToolResult;
using testing_support::WriteWholeFile;
using S = TSettingStore;
using W = TSettingWriter;

// Every key of the record changed from its default.
template <class R>
R Changed(std::span<const TSettingKey<R>> keys)
{
    // Starts from the defaults and changes field after field, so a writer that stores a default
    // instead of the record's value is noticed.
    R record;
    for (const TSettingKey<R>& key : keys) ChangeField(key, record);
    return record;
}

// The text the stores must hold for the key ("float": compared as a number).
template <class R>
std::pair<std::string, std::string> Expected(const TSettingKey<R>& key, const R& record)
{
    // Returns the kind of comparison together with the value. The kind tells the Python script how
    // to check the stored text, because not every field is stored literally.
    std::string text = FieldText(key, record);
    switch (key.Type) {
    case TSettingType::Bool: return {"text", text == "true" ? "1" : "0"};
    case TSettingType::Float: return {"float", text};
    // Seconds fields hold milliseconds, so 60000 is expected as "60".
    case TSettingType::Seconds: return {"text", std::to_string(std::stoi(text) / 1000)};
    case TSettingType::Lines:
        // Each pass searches from the start again and still ends, because the replacement contains
        // no line break. "a\r\nb" becomes "a####b", which also keeps the value on a single line of
        // the expectations file.
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) text.replace(at, 2, "####");
        return {"text", text};
    // The clear text is passed on under a kind of its own, since the stored text is the sealed
    // form and cannot be compared with it literally.
    case TSettingType::Secret: return {"sealed", text};
    default: return {"text", text};
    }
}

// The ini files of the stores with a server folder: Python's ini parser reads them.
class IniExpectations {
public:
    // Collects one tab-separated line per key. Nothing is escaped, so no part may contain a tab or
    // a line break.
    void Add(const std::string& file, const std::string& section, const std::string& key, const std::string& kind,
             const std::string& value)
    {
        lines_ += file + "\t" + section + "\t" + key + "\t" + kind + "\t" + value + "\n";
    }
    // Python's report; empty when every value is as expected.
    std::string Check(const std::string& folder) const
    {
        // The expectations go into a file in the given folder, whose path is the script's only
        // argument. One run therefore checks everything collected so far, across all ini files.
        const std::string expectations = folder + "/expectations.tsv";
        WriteWholeFile(expectations, lines_);
        const TToolResult result = RunToolCapture({OB_PYTHON3, OB_CHECK_INI_SCRIPT, expectations});
        if (result.ExitCode == 0) return "";
        // A negative code means that the script never finished, which must not be mistaken for a
        // report of wrong values.
        if (result.ExitCode < 0) return "python did not run to its end:\n" + result.Output;
        return "exit " + std::to_string(result.ExitCode) + ":\n" + result.Output;
    }

private:
    std::string lines_;
};

// Supplies the changed records and the helpers that tie a store to its file. The records are
// const, so the writers of one test all start from the same values.
class ProgramSettingsWritersTest : public ProgramSettingsTest {
protected:
    // Maps a store to the ini file it uses when a server folder is set. Several stores share a
    // file: Computer with ProgramIni, User with UserElseComputer and RoamingIni, and Folders with
    // UserIni. Emptying one of them therefore empties the others too.
    std::string FileOf(TSettingStore store) const
    {
        switch (store) {
        case S::Workplace: return mgr->GetUserMainIniFileName();
        case S::Shared: return mgr->GetConfigFolder() + "CommonSettings.ini";
        case S::Computer:
        case S::ProgramIni: return mgr->GetMainIniFileName();
        case S::User:
        case S::UserElseComputer:
        case S::RoamingIni: return mgr->GetRoamingIniFileName();
        case S::Folders:
        case S::UserIni: return mgr->GetUserIniFileName();
        }
        // Reached only by a value outside the cases above. There is no default label, so a
        // compiler can warn when a new store is missing here.
        return "";
    }
    // Expects the keys of Writer (and of also) written, every other key of the table absent.
    template <class R>
    void ExpectKeys(IniExpectations& ini, std::span<const TSettingKey<R>> keys, const R& record, TSettingWriter writer,
                    TSettingWriter also = TSettingWriter::None)
    {
        for (const TSettingKey<R>& key : keys) {
            const std::string file = FileOf(key.Store);
            // The first condition is needed because "also" is None by default: without it, keys
            // that no writer stores would match and be expected in the file.
            if (key.Writer != TSettingWriter::None && (key.Writer == writer || key.Writer == also)) {
                const auto [kind, value] = Expected(key, record);
                ini.Add(file, key.Section, key.Key, kind, value);
            } else if (std::string_view(key.Key) != "DbServerFolder") {
                ini.Add(file, key.Section, key.Key, "absent", "");
            }
        }
    }
    // Leaves the store's file with nothing but a marker section, so a table key found there
    // afterwards comes from the writer under test.
    void Touch(TSettingStore store) { WriteWholeFile(FileOf(store), "[Touched]\r\nBy=test\r\n"); }
    // Write's keys stored, as a settings dialog's OK stores them.
    void Stored(const std::function<void(TSettingsTransaction&)>& Write)
    {
        // The changes become final only with Commit. If Write throws, the exception leaves this
        // function before that line, and the test with the blocked Config folder depends on it.
        TSettingsTransaction transaction(*mgr, "test");
        Write(transaction);
        transaction.Commit();
    }

    const TProgramSettings settings = Changed(ProgramSettingKeys());
    const TSharedImageSettings shared = Changed(SharedImageSettingKeys());
};

// Each writer stores exactly the keys of its column, in their stored form, where Python's ini
// parser finds them.
TEST_F(ProgramSettingsWritersTest, EachWriterStoresItsKeysInItsFiles)
{
    const std::string server = UseServerFolder();
    TGdCommonSettings common;
    common.GenderCodesMale = "mm";
    // The semicolon is chosen on purpose: it is expected back as a comma, "ff,w", in the common
    // file.
    common.GenderCodesFemale = "ff;w";
    // The last two members stay unset, so this configuration carries neither an images folder nor
    // backend sections.
    const TStorageEngineConfig config{server, "Ob3Firebird", server + "/files", server + "/implants",
                                      server + "/locks", std::nullopt, nullptr};
    // Pairs a writer with the call that runs it. "also" names a second writer whose keys the same
    // call stores.
    struct Case {
        TSettingWriter writer;
        TSettingWriter also;
        std::function<void()> save;
    };
    // Saving the program settings covers the image enhancement keys as well, so that row expects
    // the keys of both writers. The other rows allow only their own.
    const Case cases[] = {
        {W::ImageEnhance, W::None, [&] { Stored([&](TSettingsTransaction& t) { SaveImageEnhanceSettings(shared, t); }); }},
        {W::Program, W::ImageEnhance, [&] { Stored([&](TSettingsTransaction& t) { SaveProgramSettings(settings, shared, t); }); }},
        {W::StorageEngine, W::None, [&] { Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared, config, false, t); }); }},
        {W::Options, W::None, [&] { Stored([&](TSettingsTransaction& t) { SaveOptionsSettings(settings, common, t); }); }},
        {W::Mail, W::None, [&] { Stored([&](TSettingsTransaction& t) { SaveMailSettings(settings, t); }); }},
        {W::FootPedal, W::None, [&] { Stored([&](TSettingsTransaction& t) { SaveFootPedalSettings(settings, t); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.writer));
        // The stores not listed here share a file with a listed one, so every file that ExpectKeys
        // looks at is reset before each case.
        for (const S store : {S::Workplace, S::Shared, S::Computer, S::User, S::Folders, S::UserIni})
            Touch(store);
        // Removed and not merely emptied, so that for the other writers the file's absence at the
        // end shows they did not create it.
        std::filesystem::remove(server + "/Config/StorageEngine.ini");
        c.save();
        IniExpectations ini;
        ExpectKeys(ini, ProgramSettingKeys(), settings, c.writer, c.also);
        ExpectKeys(ini, SharedImageSettingKeys(), shared, c.writer, c.also);
        const std::string commonFile = FileOf(S::Shared);
        const std::string engineFile = server + "/Config/StorageEngine.ini";
        // The gender codes belong to the common settings record and are in neither key table, so
        // ExpectKeys does not cover them.
        if (c.writer == W::Options) {
            ini.Add(commonFile, "Options", "GenderCodesMale", "text", "mm");
            ini.Add(commonFile, "Options", "GenderCodesFemale", "text", "ff,w");
        } else {
            ini.Add(commonFile, "Options", "GenderCodesMale", "absent", "");
        }
        // Only this writer records the server folder in the program ini and creates the engine
        // file.
        if (c.writer == W::StorageEngine) {
            ini.Add(FileOf(S::ProgramIni), "Dbase", "DbServerFolder", "text", server);
            ini.Add(engineFile, "Dbase", "DentistDbType", "text", "Ob3Firebird");
            ini.Add(engineFile, "Dbase", "DentistFDbAlias", "text", server + "/files");
            ini.Add(engineFile, "ImplantSettings", "LastFilePath", "text", server + "/implants");
            ini.Add(engineFile, "Dbase", "LockDbPath", "text", server + "/locks");
        } else {
            ini.Add(FileOf(S::ProgramIni), "Dbase", "DbServerFolder", "absent", "");
            EXPECT_FALSE(std::filesystem::exists(engineFile));
        }
        // An empty report means that every expectation held; otherwise the comparison prints
        // Python's output.
        EXPECT_EQ("", ini.Check(folders.Path("work")));
    }
}

// What the writers store, the loaders read back as it was; keys no writer stores keep their
// defaults.
TEST_F(ProgramSettingsWritersTest, WrittenSettingsLoadBackUnchanged)
{
    UseDatabase();
    const std::string server = UseServerFolder();
    // The default female codes: their ";" cannot stand in the database's settings text.
    TGdCommonSettings common;
    // Only the male codes are changed. The female ones keep their default, so the matches further
    // down test that default after a trip through the store.
    common.GenderCodesMale = "m;h";
    Stored([&](TSettingsTransaction& t) { SaveProgramSettings(settings, shared, t); });
    // The writers run one after another in separate transactions on the same stores, so a later
    // one must not undo what an earlier one has stored.
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared,
                         TStorageEngineConfig{server, "Ob3Firebird", "", "", "", std::nullopt, nullptr}, false, t); });
    Stored([&](TSettingsTransaction& t) { SaveOptionsSettings(settings, common, t); });
    Stored([&](TSettingsTransaction& t) { SaveMailSettings(settings, t); });
    Stored([&](TSettingsTransaction& t) { SaveFootPedalSettings(settings, t); });

    // Loading goes into new records, so a value can match only if it came from the stores.
    TProgramSettings loaded;
    TSharedImageSettings loadedShared;
    TGdCommonSettings loadedCommon;
    LoadProgramSettings(loaded, loadedShared, &loadedCommon, TSettingsEnvironment{});
    const TProgramSettings defaults;
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        if (key.Load != TSettingLoad::Program) continue;
        // A key without a writer was never stored, so the loader must give its default even though
        // the record that was saved holds a changed value.
        const TProgramSettings& expected = key.Writer == W::None ? defaults : settings;
        // Their defaults come from the machine or the environment passed in, so a freshly built
        // record is no measure for them.
        if (key.Writer == W::None && (std::string_view(key.Key) == "MxDriverPath" ||
                                      std::string_view(key.Key) == "ForceDateFormat" ||
                                      std::string_view(key.Key) == "ForceTimeFormat"))
            continue;
        EXPECT_EQ(FieldText(key, expected), FieldText(key, loaded)) << key.Section << " " << key.Key;
    }
    // No key is skipped here, so each shared key must have been stored by one of the writers
    // above.
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys())
        EXPECT_EQ(FieldText(key, shared), FieldText(key, loadedShared)) << key.Key;
    struct Gender {
        const char* Text;
        int Match;
    };
    // The codes are compared as prefixes without regard to case: "Herr" matches the male code "h"
    // and gives 1. The female codes give 2, and a text that fits neither list, such as "x", gives
    // 0.
    for (const Gender g : {Gender{"Herr", 1}, Gender{"m", 1}, Gender{"female", 2}, Gender{"Vrouw", 2},
                           Gender{"k", 2}, Gender{"x", 0}})
        EXPECT_EQ(g.Match, MatchPrefixLists(g.Text, loadedCommon.GenderCodesMale, loadedCommon.GenderCodesFemale))
            << g.Text;
    EXPECT_EQ(server, loaded.DbServerFolder);
}

// The patient source id lives in this computer's group: what the settings dialog saves is what
// the next load shows.
TEST_F(ProgramSettingsWritersTest, PatientSourceIdHasOneHome)
{
    UseDatabase();
    TProgramSettings edited;
    edited.DisplayPatSrcID = true;
    Stored([&](TSettingsTransaction& t) { SaveProgramSettings(edited, TSharedImageSettings{}, t); });
    // Checking both stores matters: a copy in the user's group would be a second home for the
    // value, and the two could drift apart.
    EXPECT_EQ("1", Get(S::Computer, "Options", "DisplayPatSrcID"));
    EXPECT_FALSE(Exists(S::User, "Options", "DisplayPatSrcID"));
    TProgramSettings loaded;
    TSharedImageSettings loadedShared;
    LoadProgramSettings(loaded, loadedShared, nullptr, TSettingsEnvironment{});
    EXPECT_TRUE(loaded.DisplayPatSrcID);
}

TEST_F(ProgramSettingsWritersTest, StoredFormsOfIntervalsStampTextAndNumbers)
{
    UseDatabase();
    TProgramSettings edited;
    edited.CheckPatInterval = 60000;
    TSharedImageSettings editedShared;
    // Mixes both kinds of line break. Each is stored as "####", so the difference is lost, and the
    // text loads with "\r\n" throughout.
    editedShared.StampImages = "A\nB\r\nC";
    editedShared.EnhanceImgGamma = -0.25;
    // Two writers are needed: this one stores the interval, and the image enhancement writer below
    // stores the gamma value.
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(edited, editedShared, TStorageEngineConfig{}, false, t); });
    Stored([&](TSettingsTransaction& t) { SaveImageEnhanceSettings(editedShared, t); });
    EXPECT_EQ("60", Get(S::Computer, "Settings", "CheckPatInterval"));
    EXPECT_EQ("A####B####C", Get(S::Shared, "Images", "StampImages"));
    EXPECT_EQ("-0.25", Get(S::Shared, "Images", "EnhanceImgGamma"));
    // Loads into the record that was just saved. Its stamp text still has the lone "\n", so the
    // changed text below must come from the store.
    LoadImageGlobalSettings(editedShared);
    EXPECT_EQ("A\r\nB\r\nC", editedShared.StampImages);
}

TEST_F(ProgramSettingsWritersTest, StorageEngineWriterForDatabaseSettingsOnly)
{
    UseDatabase();
    const std::string server = UseServerFolder();
    // The flag after the configuration limits the call to the database settings. The engine file
    // and the program ini's server folder are still written, but the writer's ordinary keys are
    // not.
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared,
                         TStorageEngineConfig{server, "Ob3Firebird", "f", "i", "l", std::nullopt, nullptr}, true, t); });
    const TMemIniFile engine(server + "/Config/StorageEngine.ini");
    EXPECT_EQ("Ob3Firebird", engine.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(server, Get(S::ProgramIni, "Dbase", "DbServerFolder"));
    // One key each from the computer, workplace and shared stores stands for the ordinary settings
    // that must stay unwritten.
    EXPECT_FALSE(Exists(S::Computer, "Settings", "CheckPatInterval"));
    EXPECT_FALSE(Exists(S::Workplace, "Options", "WorkstationName"));
    EXPECT_FALSE(Exists(S::Shared, "Images", "XRImageCompressMode"));
}

TEST_F(ProgramSettingsWritersTest, StorageEngineFileKeepsOtherKeysAndNeedsItsFolder)
{
    const std::string server = UseServerFolder();
    std::filesystem::create_directories(server + "/Config");
    // A section the writer has no values for, already present in the file. It must survive, so the
    // writer has to update the file and not replace it.
    WriteWholeFile(server + "/Config/StorageEngine.ini", "[Ob3Firebird]\r\nServer=db1\r\n");
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared,
                         TStorageEngineConfig{server, "Ob3Firebird", "", "", "", std::nullopt, nullptr}, true, t); });
    EXPECT_EQ("db1", TMemIniFile(server + "/Config/StorageEngine.ini").ReadString("Ob3Firebird", "Server", ""));

    // A file where the Config folder belongs: refused, and nothing stored, the program ini's
    // server folder neither.
    const std::string blocked = folders.Path("blocked");
    std::filesystem::create_directories(blocked);
    // An ordinary file already has the name, so the folder cannot be created there.
    WriteWholeFile(blocked + "/Config", "");
    const std::string refused = MessageOf([&] {
        Stored([&](TSettingsTransaction& t) {
            SaveStorageEngineIni(settings, shared,
                                 TStorageEngineConfig{blocked, "Ob3Firebird", "", "", "", std::nullopt, nullptr}, true, t);
        });
    });
    EXPECT_EQ(0u, refused.find("Cannot create config folder: \r\n\r\n" + blocked + "/Config\r\n\r\n")) << refused;
    // The program ini still names the earlier server and not the blocked folder: the failure came
    // before the commit, so nothing of that transaction was stored.
    EXPECT_EQ(server, Get(S::ProgramIni, "Dbase", "DbServerFolder"));

    // A server folder that does not exist gets no Config folder.
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared,
                         TStorageEngineConfig{folders.Path("none"), "", "", "", "", std::nullopt, nullptr}, true, t); });
    // The call itself is expected to succeed. It must not create the missing server folder just to
    // have a place for Config.
    EXPECT_FALSE(std::filesystem::exists(folders.Path("none")));
}

// The backend's own sections come along in the same write, each replacing the file's section of
// that name; the images folder is written only when given; others get no access to the file (it
// holds the database password).
TEST_F(ProgramSettingsWritersTest, StorageEngineFileTakesTheBackendSectionsAndTheImagesFolderWhenGiven)
{
    const std::string server = UseServerFolder();
    std::filesystem::create_directories(server + "/Config");
    const std::string file = server + "/Config/StorageEngine.ini";
    // Prepares one key for each rule: the images folder must stay until a new one is given,
    // "Server" is to be replaced, and "User" must vanish because the backend does not supply it.
    WriteWholeFile(file, "[Dbase]\r\nDentistImgPth=/srv/images\r\n[FirebirdDb]\r\nServer=old\r\nUser=gone\r\n");
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared,
                         TStorageEngineConfig{server, "Ob3Firebird", "", "", "", std::nullopt, nullptr}, true, t); });
    // The configuration above has std::nullopt for the images folder, which means leave it alone,
    // so the existing path remains.
    EXPECT_EQ("/srv/images", TMemIniFile(file).ReadString("Dbase", "DentistImgPth", ""));

    const IntfPtr<ISettingsStorage> backend = MakeIntf<TMemStorage>();
    backend->WriteString("FirebirdDb", "Server", "db2");
    backend->WriteString("FirebirdDb", "PasswordEnc", "sealed");
    // What the backend copy says of the database keys yields to the configuration's.
    backend->WriteString("Dbase", "DentistDbType", "Stale");
    // The images folder is now given, so the key is written. The backend is passed as a plain
    // pointer, and the IntfPtr above has to keep it alive until the save is done.
    const TStorageEngineConfig config{server, "Ob3Firebird", "f", "i", "l", "", backend.get()};
    Stored([&](TSettingsTransaction& t) { SaveStorageEngineIni(settings, shared, config, true, t); });
    const TMemIniFile engine(file);
    EXPECT_EQ("db2", engine.ReadString("FirebirdDb", "Server", ""));
    EXPECT_EQ("sealed", engine.ReadString("FirebirdDb", "PasswordEnc", ""));
    // The backend's section replaces the one in the file as a whole. Merging key by key would have
    // left this old user behind.
    EXPECT_FALSE(engine.ValueExists("FirebirdDb", "User"));
    // The backend copy said "Stale", so the configuration's value has to win over it.
    EXPECT_EQ("Ob3Firebird", engine.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ("f", engine.ReadString("Dbase", "DentistFDbAlias", ""));
    EXPECT_TRUE(engine.ValueExists("Dbase", "DentistImgPth"));
    EXPECT_EQ("", engine.ReadString("Dbase", "DentistImgPth", "none"));
    namespace fs = std::filesystem;
    // The mask keeps only the bits for other users. Any read, write or execute right among them
    // makes the comparison fail, while rights of the owner and group are not checked.
    EXPECT_EQ(fs::perms::none, fs::status(file).permissions() & fs::perms::others_all);
}

}  // namespace
}  // namespace orbenta
