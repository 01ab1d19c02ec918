// A Paradox database made by the installer, read back by pxlib (an independent Paradox library):
// every table with its fields, key and no rows, the primary index and blob files beside it, the
// photo tables named in steps of one hundred up to 30 and one by one beyond; expansion adds
// tables and never replaces one; the folder checks, the demo copy and the check of an existing
// database say what is wrong.

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/db_setup/DbParadoxParams.h"
#include "storage/paradox/ParadoxTemplate.h"
#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageOf;
using testing_support::ReadWholeFile;

// The tables as the archive's Paradox layout gives them: name, key fields, "Field Type[size]"
// in order (A alpha, I long, S short, N number, TS timestamp, AI auto-increment, M memo, B blob,
// G graphic; blobs with the part kept in the record).
struct TExpectedTable {
    // The spelling counts, capitals included: it is the file name without extension and, with
    // ".db" added, the name stored in the table's header.
    std::string Name;
    // The key consists of this many fields from the start of the list.
    int Keys;
    // Fields are separated by semicolons. The type stands after the last blank, because field
    // names such as "Photo DB" hold blanks themselves.
    std::string Fields;
};
const std::vector<TExpectedTable>& ExpectedTables()
{
    // Begins with the separator so that it can be appended directly to a field list. These six
    // fields close the layouts of the first four tables.
    static const std::string spare = "; Longint1 I; Longint2 I; String1 A200; String2 A200; Blob1 B10; Blob2 B10";
    static const std::vector<TExpectedTable> tables = {
        {"obdent", 1, "DentistID I; Name A180; Description A80; Street A80; Zip A40; City A40; Country A20; Telephone A30; "
                      "Fax A30; Email A30; PatientCounter I; Ext B10; TransportLog B10; DatabasePath A255" + spare},
        {"obpat", 2, "DentistID I; PatientID A30; SrcPatientID A30; Sofinumber A30; First Name A40; Last Name A40; "
                     "Street A40; ZIP A16; City A40; Country A40; Telephone A40; Fax A40; Email A255; Birth Date TS; "
                     "Gender A2; Notes M138; Photo DB S; Ext B138; Created Date TS; Changed Date TS; PhotoCounter I; "
                     "NameSortField A200" + spare},
        {"obinfo", 3, "DentistID I; PatientID A30; PhotoID A20; Notes M138; Position A80; Diagnose A80; Ext B138; "
                      "Photo DB S; Created Date TS; Changed Date TS; Flags I" + spare},
        {"ob0000", 4, "DentistID I; PatientID A30; PhotoID A20; PhotoIndex S; CreatedDate TS; Ext B138; BitmapType S; "
                      "Bitmap G10" + spare},
        {"obacqprof", 1, "ProfileID A40; ProfileData B11"},
        {"obdrivercfg", 1, "DriverCfgID A40; DriverCfgData B11; DriverID A40; DriverPkgFn A40"},
        {"obDriverpkgcfg", 1, "DriverPkgCfgID A40; DriverPkgData B11"},
        {"obglobalcfg", 1, "GlobalCfgID A40; UserID A40; ComputerID A40; ShortValue A255; LongValue B11"},
        {"OBMANGRS", 2, "Counter AI; ManagerName A80; Notes M210"},
        {"OBMANITM", 2, "DentistID I; Counter AI; ManagerID I; Notes M210"},
        {"obrecvd", 3, "ManagerID I; Counter AI; ReceivedDate TS; DentistID I; PatientID A30; PhotoID A20; Notes M210"},
        {"OBPrintProfList", 1, "ProfileID AI; ProfileName A80; PrinterDescription A128; Orientation I"},
        {"OBPrintProfData", 2, "ProfileID I; SlotID AI; SlotType I; Flags I; Index I; Caption A200; Parameter1 A200; "
                               "Parameter2 A200; Left N; Top N; Right N; Bottom N"},
        {"OBSystem", 2, "SystemID I; SystemParameter A200; SystemData B11"},
        {"OBWorkstList", 2, "WorkstationID AI; WorkstationName A40; Description A80"},
        {"OBWorkstData", 2, "WorkstationID I; TimeStamp TS; CurDentistID I; CurPatientID A30; CurPatientDesc A200"},
    };
    return tables;
}

// A field as pxlib reports it: "<name> <type code> <bytes in the record>".
std::string PxFieldOf(const std::string& Spec)
{
    // Split at the last blank: "Birth Date TS" gives the name "Birth Date" and the type "TS".
    const size_t blank = Spec.rfind(' ');
    const std::string name = Spec.substr(0, blank);
    const std::string type = Spec.substr(blank + 1);
    // Types without a size are looked up first. Otherwise "AI" would be taken for an alpha field
    // with the size "I", and std::stoi would throw.
    static const std::map<std::string, std::pair<int, int>> fixed = {
        {"I", {pxfLong, 4}}, {"S", {pxfShort, 2}}, {"N", {pxfNumber, 8}}, {"TS", {pxfTimestamp, 8}}, {"AI", {pxfAutoInc, 4}}};
    if (const auto it = fixed.find(type); it != fixed.end())
        return Format("%s %d %d", name, it->second.first, it->second.second);
    // For an alpha field the size is the length in the record. Blob kinds take 10 bytes more than
    // the part kept there, so M138 is expected as 148 bytes and B11 as 21.
    const int size = std::stoi(type.substr(1));
    switch (type[0]) {
    case 'A':
        return Format("%s %d %d", name, pxfAlpha, size);
    case 'M':
        return Format("%s %d %d", name, pxfMemoBLOb, size + 10);
    case 'B':
        return Format("%s %d %d", name, pxfBLOb, size + 10);
    default:
        return Format("%s %d %d", name, pxfGraphic, size + 10);
    }
}

// Replaces whatever the file held. The stream is a temporary, so it is closed at the end of the
// statement and the bytes can be read back right after the call.
void WriteBytes(const std::string& Path, const std::string& Bytes)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// What ReadWithPxlib could learn of a file. -1 stands for a value pxlib did not give, which keeps
// it apart from a genuine 0, such as the record count of an empty table.
struct TPxTable {
    bool Opened = false;
    int Records = -1;
    int Keys = -1;
    int FileType = -1;
    std::string TableName;
    std::vector<std::string> Fields;
};

// What pxlib said last, for the failure message.
std::string& PxlibMessages()
{
    // Shared by all pxlib documents of the process. It grows until a test clears it.
    static std::string messages;
    return messages;
}
// Handed to PX_new2 as the error handler. It collects the text instead of ending the test, as a
// refused file is reported through the results of the callers.
void IgnorePxErrors(pxdoc_t*, int, const char* Message, void*) { PxlibMessages() += std::string(Message) + "\n"; }

TPxTable ReadWithPxlib(const std::string& Path)
{
    TPxTable table;
    // The three null pointers leave pxlib its own memory functions.
    pxdoc_t* doc = PX_new2(IgnorePxErrors, nullptr, nullptr, nullptr);
    if (PX_open_file(doc, Path.c_str()) == 0) {
        table.Opened = true;
        table.Records = PX_get_num_records(doc);
        // PX_get_value hands its numbers over as float, hence the casts. A failed call leaves the
        // field at -1 and does not reuse the value read before.
        float value = 0;
        if (PX_get_value(doc, "numprimkeys", &value) == 0) table.Keys = static_cast<int>(value);
        if (PX_get_value(doc, "filetype", &value) == 0) table.FileType = static_cast<int>(value);
        char* name = nullptr;
        if (PX_get_parameter(doc, "tablename", &name) == 0 && name != nullptr) table.TableName = name;
        // The descriptions belong to the document, so they are turned into strings while it is
        // still open. The text has the form PxFieldOf builds, which allows a direct comparison.
        const pxfield_t* fields = PX_get_fields(doc);
        for (int i = 0; i < PX_get_num_fields(doc); ++i)
            table.Fields.push_back(Format("%s %d %d", std::string(fields[i].px_fname), static_cast<int>(fields[i].px_ftype),
                                          fields[i].px_flen));
        PX_close(doc);
    }
    // Also needed when the file could not be opened: the document was allocated before that.
    PX_delete(doc);
    return table;
}

// Whether pxlib reads the primary index file and takes it as the index of the data file.
bool PxlibTakesPrimaryIndex(const std::string& DataFile, const std::string& IndexFile)
{
    pxdoc_t* data = PX_new2(IgnorePxErrors, nullptr, nullptr, nullptr);
    pxdoc_t* index = PX_new2(IgnorePxErrors, nullptr, nullptr, nullptr);
    // The chain stops at the first step that fails, and the error handler has then noted the
    // reason. The index must be opened and read before it can be attached to the data file.
    const bool taken = PX_open_file(data, DataFile.c_str()) == 0 && PX_open_file(index, IndexFile.c_str()) == 0 &&
                       PX_read_primary_index(index) == 0 && PX_add_primary_index(data, index) == 0;
    // The data file refers to the index's entries: it goes first.
    PX_delete(data);
    PX_delete(index);
    return taken;
}

// The data files of photo tables in Folder, by name.
std::set<std::string> PhotoTables(const std::string& Folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) {
        const std::string name = entry.path().filename().string();
        // Nine characters are "ob", four more and ".db". The digit test is needed because
        // obdent.db and obinfo.db have nine as well. The cast is there because std::isdigit is
        // undefined for negative char values.
        if (name.size() == 9 && name.rfind("ob", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[2])) &&
            entry.path().extension() == ".db")
            names.insert(entry.path().stem().string());
    }
    return names;
}

// Last is included: 0 to 2900 in steps of 100 gives the 30 names ob0000, ob0100 and so on to
// ob2900. The set makes the comparison independent of the order in which a directory is read.
std::set<std::string> NamesFrom(int First, int Last, const char* Pattern, int Step = 1)
{
    std::set<std::string> names;
    for (int i = First; i <= Last; i += Step) names.insert(Format(Pattern, i));
    return names;
}

// Gives each test a temporary folder of its own, in which databases are created under names the
// test chooses.
class DbParadoxParamsTest : public ::testing::Test {
protected:
    // pxlib must be started before its other functions are used; once for the whole suite is
    // enough.
    static void SetUpTestSuite() { PX_boot(); }
    // A new, empty folder of the test.
    std::string Folder(const std::string& Name)
    {
        const std::string path = temp.PathOf(Name);
        // Does not fail when the folder is already there, so asking twice for a name returns the
        // same folder with its contents.
        fs::create_directories(path);
        return path;
    }
    // Makes a whole database and returns its folder. Photos is the number asked for, which may
    // differ from the number made: 10 yields 30 tables.
    std::string Created(const std::string& Name, int Photos)
    {
        TDbParadoxParams params;
        params.DatabaseFolder = Folder(Name);
        params.PhotoTables = Photos;
        params.CreateDatabase();
        return params.DatabaseFolder;
    }

    testing_support::TTempFolder temp{"paradox"};
};

TEST_F(DbParadoxParamsTest, ANewDatabaseReadsBackWithEveryTableItsFieldsAndKeys)
{
    // More than 30 photo tables, so they are numbered one by one. ob0000, the one in the expected
    // list, exists under either way of naming.
    const std::string folder = Created("db", 200);
    for (const TExpectedTable& expected : ExpectedTables()) {
        SCOPED_TRACE(expected.Name);
        const std::string base = folder + "/" + expected.Name;
        std::vector<std::string> fields;
        std::stringstream specs(expected.Fields);
        bool blobs = false;
        for (std::string spec; std::getline(specs, spec, ';');) {
            spec.erase(0, spec.find_first_not_of(' '));
            fields.push_back(PxFieldOf(spec));
            // The first letter of the type is enough here, as M, B and G begin no type but the
            // three blob kinds.
            const char type = spec[spec.rfind(' ') + 1];
            blobs = blobs || type == 'M' || type == 'B' || type == 'G';
        }
        // pxlib 0.6.8 cannot open blob files (its own neither): the blob file is judged by its
        // header block alone.
        ASSERT_EQ(fs::exists(base + ".mb"), blobs);
        if (blobs) {
            const std::string blob = ReadWholeFile(base + ".mb");
            ASSERT_EQ(blob.size(), 4096u);
            // The length is given because the text holds zero bytes; without it the string would
            // end before the first one and be empty.
            EXPECT_EQ(blob.substr(0, 5), std::string("\0\1\0\1\0", 5)) << "header block of one 4 KB block";
        }
        // The fields are compared in order, each with name, type and bytes, so a swapped or
        // resized field shows up as well as a missing one.
        const TPxTable table = ReadWithPxlib(base + ".db");
        ASSERT_TRUE(table.Opened);
        EXPECT_EQ(table.Fields, fields);
        EXPECT_EQ(table.Keys, expected.Keys);
        EXPECT_EQ(table.FileType, pxfFileTypIndexDB);
        EXPECT_EQ(table.Records, 0);
        EXPECT_EQ(table.TableName, expected.Name + ".db");

        // Cleared so that a failure shows what pxlib said about this index and not about earlier
        // tables.
        PxlibMessages().clear();
        EXPECT_TRUE(PxlibTakesPrimaryIndex(base + ".db", base + ".px")) << PxlibMessages();
        const TPxTable index = ReadWithPxlib(base + ".px");
        ASSERT_TRUE(index.Opened);
        EXPECT_EQ(index.FileType, pxfFileTypPrimIndex);
        EXPECT_EQ(index.Records, 0);
        // An ASSERT, because the range below reaches expected.Keys entries into the vector.
        ASSERT_EQ(index.Fields.size(), static_cast<size_t>(expected.Keys));
        EXPECT_EQ(std::vector<std::string>(index.Fields.begin(), index.Fields.begin() + expected.Keys),
                  [&] {
                      std::vector<std::string> keys;
                      // The index lists the key fields by type and size only.
                      for (int i = 0; i < expected.Keys; ++i) {
                          // Cuts the name off by going back two blanks from the end, which also
                          // works for names with blanks. An entry "DentistID t 4" becomes " t 4",
                          // the form ReadWithPxlib gives a field whose name is empty.
                          const std::string& f = fields[static_cast<size_t>(i)];
                          keys.push_back(" " + f.substr(f.rfind(' ', f.rfind(' ') - 1) + 1));
                      }
                      return keys;
                  }());
    }
    // Every file of the folder is a table's: no left-overs of the checks.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        EXPECT_TRUE(extension == ".db" || extension == ".px" || extension == ".mb") << entry.path();
    }
}

TEST_F(DbParadoxParamsTest, PhotoTablesAreNamedInHundredsUpToThirtyAndOneByOneBeyond)
{
    struct Case {
        int Asked;
        std::set<std::string> Names;
        int Counted;  // to the nearest ten
    };
    // 30 is the least that is made, so asking for 10 gives the same names as asking for 30. 31 is
    // the first number named one by one: ob0000 to ob0030, which are 31 tables but count as 30.
    for (const Case& c : std::vector<Case>{
             {10, NamesFrom(0, 2900, "ob%0.4d", 100), 30},
             {30, NamesFrom(0, 2900, "ob%0.4d", 100), 30},
             {31, NamesFrom(0, 30, "ob%0.4d"), 30},
             {200, NamesFrom(0, 199, "ob%0.4d"), 200},
         }) {
        SCOPED_TRACE(c.Asked);
        // Each case has a folder of its own, since creation wants an empty one and the names of
        // two cases would mix.
        const std::string folder = Created("photos-" + std::to_string(c.Asked), c.Asked);
        EXPECT_EQ(PhotoTables(folder), c.Names);
        EXPECT_EQ(CountParadoxImageTables(folder), c.Counted);
        // Every photo table is whole and readable under its new name.
        for (const std::string& name : c.Names) {
            ASSERT_TRUE(fs::exists(folder + "/" + name + ".px")) << name;
            ASSERT_TRUE(fs::exists(folder + "/" + name + ".mb")) << name;
        }
        // The set is sorted, and with the zero padding the order of the names is that of their
        // numbers, so this is the highest table: ob2900 or ob0199, for example.
        const std::string last = *c.Names.rbegin();
        const TPxTable table = ReadWithPxlib(folder + "/" + last + ".db");
        EXPECT_TRUE(table.Opened);
        EXPECT_EQ(table.Keys, 4);
    }
}

TEST_F(DbParadoxParamsTest, ExpandingAddsTheMissingTablesAndLeavesTheOthersAsTheyAre)
{
    const std::string folder = Created("hundred", 100);
    // The model comes from a second database, so that its files cannot be among those marked
    // below. Just the path of the data file is passed on; index and blob file are expected beside
    // it.
    const std::string empty = Created("source", 30) + "/ob0000.db";
    // Tables 0 to 99 carry marks of their own, which must survive.
    for (int i = 0; i < 100; ++i)
        WriteBytes(Format("%s/ob%0.4d.mb", folder, i), "kept " + std::to_string(i));
    // The number is the total wanted, not the number to add: 100 tables are there, so ob0100 to
    // ob0199 are new.
    ExpandParadoxPhotoTables(folder, empty, 200);
    EXPECT_EQ(PhotoTables(folder), NamesFrom(0, 199, "ob%0.4d"));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ReadWholeFile(Format("%s/ob%0.4d.mb", folder, i)), "kept " + std::to_string(i));
    // ob0150 is one of the added tables; its three files must be byte for byte those of the model.
    for (const char* extension : {".db", ".px", ".mb"})
        EXPECT_EQ(ReadWholeFile(folder + "/ob0150" + extension), ReadWholeFile(fs::path(empty).replace_extension(extension)));

    // Asking for what is there, or for 30, changes nothing.
    const auto before = PhotoTables(folder);
    // 150 is fewer than the 200 tables present, and nothing is removed to reach it.
    ExpandParadoxPhotoTables(folder, empty, 150);
    ExpandParadoxPhotoTables(folder, empty, 30);
    EXPECT_EQ(PhotoTables(folder), before);

    struct Case {
        std::string Folder, Empty;
        int Count;
        std::string Message;
    };
    const std::string few = Folder("few");
    // 24 files round down to 20, below the minimum of 30, and the message gives the rounded
    // number. A single byte as contents will do, since counting goes by file names.
    for (int i = 0; i < 24; ++i) WriteBytes(Format("%s/ob%0.4d.db", few, i), "x");
    for (const Case& c : std::vector<Case>{
             {folder, empty, 29,
              "ExpandParadoxPhotoTables: minimum number of photo tables to expand to must be at least 30 (29 given)"},
             {folder, "", 200, "ExpandParadoxPhotoTables: Empty phototable not set"},
             {folder, folder + "/missing.db", 200,
              "ExpandParadoxPhotoTables: Empty phototable does not exist: " + folder + "/missing.db"},
             {few, empty, 200,
              "ExpandParadoxPhotoTables: minimum number of existing photo tables must be at least 30 (now 20)"},
         }) {
        SCOPED_TRACE(c.Message);
        // Each refused call has one wrong argument, so the message can't come from another check.
        EXPECT_EQ(MessageOf([&] { ExpandParadoxPhotoTables(c.Folder, c.Empty, c.Count); }), c.Message);
    }
}

TEST_F(DbParadoxParamsTest, PhotoTablesAreCountedByTheirDataFilesToTheNearestTen)
{
    struct Case {
        std::vector<std::string> Files;
        int Count;
    };
    std::vector<std::string> twentyFive;
    for (int i = 0; i < 25; ++i) twentyFive.push_back(Format("ob%0.4d.db", i));
    // Without the last name there are 24, which is nearer to 20 than to 30.
    std::vector<std::string> twentyFour(twentyFive.begin(), twentyFive.end() - 1);
    std::vector<std::string> mixed = twentyFour;
    // Added to 24 real names to show what is not counted. If two or more of these were, the count
    // would be 26 or above and round to 30; the expected 20 rules that out.
    for (const char* other : {"OB9000.DB", "obdent.db", "obpat.db", "ob0001.px", "ob0002.mb", "obx1.db", "ob1.txt"})
        mixed.push_back(other);
    int made = 0;
    // A half goes to the even ten: 25 tables count as 20.
    for (const Case& c : std::vector<Case>{{twentyFive, 20}, {twentyFour, 20}, {mixed, 20}, {{}, 0}}) {
        // A new folder for each case, as files of the case before would be counted too.
        const std::string folder = Folder("count-" + std::to_string(++made));
        for (const std::string& file : c.Files) WriteBytes(folder + "/" + file, "x");
        EXPECT_EQ(CountParadoxImageTables(folder), c.Count) << made;
    }
}

TEST_F(DbParadoxParamsTest, TheFolderMustExistBeEmptyAndWritable)
{
    const std::string full = Folder("full");
    WriteBytes(full + "/note.txt", "x");
    struct Case {
        std::string Folder;
        std::string Message;
    };
    std::vector<Case> cases = {
        {"", "Please specify the folder where the database should be created"},
        {temp.PathOf("missing"), "Database folder does not exist\r\n\r\n" + temp.PathOf("missing")},
        {full, "The database folder must be empty: \r\n\r\n" + full},
    };
    // Root writes into any folder: the test of the right needs a user.
    if (::geteuid() != 0) {
        // Mode 0500 still lets the owner list the folder, so it passes as existing and empty and
        // fails on the right to write alone.
        const std::string locked = Folder("locked");
        ::chmod(locked.c_str(), 0500);
        cases.push_back({locked, "Database folder is not writable\r\n\r\n" + locked + "\r\n\r\nPermission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder);
        TDbParadoxParams params;
        params.DatabaseFolder = c.Folder;
        EXPECT_EQ(MessageOf([&] { params.CreateDatabase(); }), c.Message);
        // The demo copy checks its target folder like an ordinary creation and gives the same
        // messages. `full` exists as a source, so the complaint is about the target.
        EXPECT_EQ(MessageOf([&] { params.CreateDemoDatabase(full); }), c.Message);
    }
    // `full` was both a refused target and a demo source; its file must have survived both.
    EXPECT_EQ(ReadWholeFile(full + "/note.txt"), "x");
}

TEST_F(DbParadoxParamsTest, ADemoDatabaseIsTheDemoTablesWithItsPhotoTablesExpanded)
{
    const std::string demo = Created("demo", 30);
    // 30 photo tables are named in hundreds, so ob0100 exists. Its blob file is replaced by a mark
    // that can be followed through the renumbering.
    WriteBytes(demo + "/ob0100.mb", "demo images");
    TDbParadoxParams params;
    params.DatabaseFolder = Folder("practice");
    params.CreateDemoDatabase(demo);
    // The 30 demo tables become ob0000 to ob0029, and the expansion adds the rest up to ob0199.
    EXPECT_EQ(PhotoTables(params.DatabaseFolder), NamesFrom(0, 199, "ob%0.4d"));
    // The demo's second photo table is the database's second, renumbered.
    EXPECT_EQ(ReadWholeFile(params.DatabaseFolder + "/ob0001.mb"), "demo images");
    EXPECT_EQ(ReadWholeFile(params.DatabaseFolder + "/obpat.db"), ReadWholeFile(demo + "/obpat.db"));
    EXPECT_TRUE(ReadWithPxlib(params.DatabaseFolder + "/ob0199.db").Opened);
    // The renumbering may touch the copy alone; the demo folder keeps its names and contents.
    EXPECT_EQ(ReadWholeFile(demo + "/ob0100.mb"), "demo images");

    for (const auto& [demoSource, message] : std::vector<std::pair<std::string, std::string>>{
             {"", "Cannot create Paradox demo database: source path is empty"},
             {temp.PathOf("nowhere"), "Cannot create Paradox demo database: source path does not exist: " + temp.PathOf("nowhere")},
         }) {
        TDbParadoxParams other;
        // Both rows use this folder. A refused run has to leave it empty, or the second could be
        // refused for its contents instead.
        other.DatabaseFolder = Folder("other");
        // C++17 does not let a lambda capture a structured binding, hence the named copy.
        const std::string source = demoSource;
        EXPECT_EQ(MessageOf([&] { other.CreateDemoDatabase(source); }), message);
    }
}

TEST_F(DbParadoxParamsTest, ATableIsNeverWrittenOverAFileNorWithAFieldThatCannotBeKept)
{
    const std::string folder = Folder("writer");
    const TParadoxTableDef table = ParadoxPhotoTable("ob0000");
    WriteParadoxTable(folder, table);
    const std::string before = ReadWholeFile(folder + "/ob0000.db");
    // Looks for the path alone, so the rest of the message is free to change.
    EXPECT_NE(MessageOf([&] { WriteParadoxTable(folder, table); }).find(folder + "/ob0000.db"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(folder + "/ob0000.db"), before);

    // Sizes just outside what is accepted: an alpha field of 0 or 256, and a blob part of 246,
    // which with the 10 further bytes in the record makes 256 as well.
    for (const TParadoxField& field : std::vector<TParadoxField>{{"Empty", TParadoxFieldType::Alpha, 0},
                                                                 {"Long", TParadoxFieldType::Alpha, 256},
                                                                 {"Blob", TParadoxFieldType::Blob, 246}}) {
        SCOPED_TRACE(field.Name);
        EXPECT_EQ(MessageOf([&] { WriteParadoxTable(folder, {"bad" + field.Name, 1, {field}}); }),
                  "The Paradox field " + field.Name + " has no valid size");
        // A refused definition must not leave a data file behind, not even an empty one.
        EXPECT_FALSE(fs::exists(folder + "/bad" + field.Name + ".db"));
    }
}

TEST_F(DbParadoxParamsTest, AnExistingDatabaseNeedsItsClinicPatientAndImageTables)
{
    TDbParadoxParams params;
    // The checks follow one another: first that a folder is set, then that it exists, then the
    // tables in it. The test removes one obstacle at a time.
    EXPECT_EQ(MessageOf([&] { params.Update(); }), "Database folder is not set");
    params.DatabaseFolder = temp.PathOf("gone");
    EXPECT_EQ(MessageOf([&] { params.Update(); }), "Database folder does not exist");
    params.DatabaseFolder = Created("checked", 30);
    // Passing means that nothing is thrown; an exception would end the test as failed.
    params.Update();
    // Written on another system, the file names may be upper case.
    fs::rename(params.DatabaseFolder + "/obinfo.db", params.DatabaseFolder + "/OBINFO.DB");
    params.Update();
    // The message names the table without its extension, and with the folder in which it was
    // looked for.
    fs::remove(params.DatabaseFolder + "/obpat.db");
    EXPECT_EQ(MessageOf([&] { params.Update(); }), "Table obpat missing in database '" + params.DatabaseFolder + "'");
}

}  // namespace
}  // namespace orbenta
