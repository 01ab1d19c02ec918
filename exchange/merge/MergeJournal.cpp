/*
 * Turns a merge journal into text and back, and keeps that text in a file. Writer and reader
 * mirror each other: strings are escaped on the way out and unescaped on the way in, so a record
 * or field added on one side needs the same change on the other. Item records must keep the order
 * in which they were written, because the folder tree is rebuilt from their depth numbers alone.
 * The reader refuses what it does not know instead of skipping it. Saving replaces the file by a
 * rename, and loading bounds its size before the text is parsed.
 */
#include "exchange/merge/MergeJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Compared with the whole first line, digit included, so a text that begins differently is refused
// before any record is read.
constexpr std::string_view JournalMagic = "OBMERGEJOURNAL 1";

// "a b%" becomes "a%20b%25". A percent sign in the text turns into "%25", so the lone "%" of an
// empty string cannot be mistaken for content. Bytes from 0x80 up pass unchanged, which leaves
// UTF-8 text as it is.
std::string EscapedField(std::string_view Text)
{
    if (Text.empty()) return "%";
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : Text) {
        // Where char is signed, bytes from 0x80 up are negative: without the cast they would
        // compare below 0x20 and index in front of the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Lower-case digits give -1 as well, since EscapedField writes upper case only.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Throws in every case, so callers go on below the call as if the check had passed.
[[noreturn]] void Damaged(size_t Line, const std::string& What)
{
    throw EMergeJournalError(Format("Merge journal damaged in line %d: %s", static_cast<int32_t>(Line), What));
}

std::string UnescapedField(std::string_view Field, size_t Line)
{
    // Has to come before the loop, which would refuse a lone "%" as a cut escape.
    if (Field == "%") return {};
    std::string out;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] != '%') {
            out += Field[i];
            continue;
        }
        // Both digits must still be there: in "%4" the test is 0 + 2 >= 2 and fails the field, in
        // "%41" it is 2 >= 3 and the digits are read.
        if (i + 2 >= Field.size()) Damaged(Line, "cut escape");
        const int high = HexDigitValue(Field[i + 1]);
        const int low = HexDigitValue(Field[i + 2]);
        if (high < 0 || low < 0) Damaged(Line, "bad escape");
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step then leaves the escape, so in "%41" i goes
        // from 0 to 2 and on to 3.
        i += 2;
    }
    return out;
}

// The fields are views into Line and live no longer than its text. An empty line gives one empty
// field, so the first element exists for every line.
std::vector<std::string_view> SplitFields(std::string_view Line)
{
    std::vector<std::string_view> fields;
    size_t begin = 0;
    // The "<=" keeps an empty field after a trailing blank: in "a " begin reaches 2, the size, and
    // a second, empty field is added. The field count check therefore notices stray blanks.
    while (begin <= Line.size()) {
        const size_t end = std::min(Line.find(' ', begin), Line.size());
        fields.push_back(Line.substr(begin, end - begin));
        begin = end + 1;
    }
    return fields;
}

// Takes a leading minus but no plus sign or blank; a value outside int32_t is refused. Narrower
// ranges are left to the callers.
int32_t NumberField(std::string_view Field, size_t Line)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" would pass as 12 without
    // the comparison of end.
    if (error != std::errc() || end != Field.data() + Field.size() || Field.empty()) Damaged(Line, "bad number");
    return value;
}

// Writes a folder before its children, the order the reader needs to find the parent. A folder A
// holding file B, followed by a folder C, gives the depths 1, 2, 1.
void WriteItems(std::string& Out, const TFdbMergeItem& Folder, int32_t Depth)
{
    for (const TFdbMergeItem& item : Folder.Children) {
        Out += "item " + std::to_string(Depth) + (item.IsFolder ? " F " : " f ") + EscapedField(item.Source) + " " +
               EscapedField(item.Destination) + "\n";
        if (item.IsFolder) WriteItems(Out, item, Depth + 1);
    }
}

}  // namespace

std::string MergeJournalText(const TMergeJournal& Journal)
{
    std::string out(JournalMagic);
    out += "\n";
    out += "op " + std::to_string(static_cast<int32_t>(Journal.Operation)) + "\n";
    out += "state " + std::to_string(Journal.State) + "\n";
    out += "clinic " + std::to_string(Journal.ClinicID) + "\n";
    out += "fdb " + EscapedField(Journal.FdbPath) + "\n";
    out += "dest " + EscapedField(Journal.DestinationID) + " " + EscapedField(Journal.DestinationKey) + "\n";
    out += std::string("deleting ") + (Journal.Deleting ? "1" : "0") + "\n";
    for (const std::string& lock : Journal.DbLocks) out += "dblock " + EscapedField(lock) + "\n";
    for (const std::string& lock : Journal.FdbLocks) out += "fdblock " + EscapedField(lock) + "\n";
    for (const TDbMergeAction& action : Journal.DbActions)
        out += "db " + std::to_string(action.Kind) + " " + EscapedField(action.PatientKey) + " " +
               EscapedField(action.ImageId) + " " + EscapedField(action.ImageGuid) + "\n";
    // The Recording pointer has no meaning outside this process and is left out; the index and the
    // names are what a later start has to work with.
    for (const TCtRecordingMoved& move : Journal.CtMoves)
        out += "ct " + std::to_string(move.DriverIndex) + " " + EscapedField(move.SourceName) + " " +
               EscapedField(move.SourceFolder) + " " + EscapedField(move.DestinationFolder) + " " +
               EscapedField(move.NewFolderName) + " " + EscapedField(move.OldFolderName) + "\n";
    // The root gets no item record. Its Destination has a line of its own, and its children begin
    // at depth 1, the lowest depth the reader accepts.
    out += "rootdest " + EscapedField(Journal.FolderRoot.Destination) + "\n";
    WriteItems(out, Journal.FolderRoot, 1);
    out += "end\n";
    return out;
}

// Fills the journal line by line. Tags with a single value assign it, so a repeated one replaces
// the earlier value; lock, action, move and item records append and keep their order. A tag that
// does not occur leaves the default of TMergeJournal.
TMergeJournal ReadMergeJournalText(std::string_view Text)
{
    if (Text.size() > MergeJournalMaxBytes) throw EMergeJournalError("Merge journal too large");
    TMergeJournal journal;
    // The open folder items by depth: path[0] is the root.
    std::vector<TFdbMergeItem*> path{&journal.FolderRoot};
    bool ended = false;
    size_t lineNumber = 0;
    size_t begin = 0;
    while (begin < Text.size()) {
        const size_t end = Text.find('\n', begin);
        // The last line needs its line end too. A text cut inside a line is caught here, one cut
        // between two lines by the test of ended after the loop.
        if (end == std::string_view::npos) Damaged(lineNumber + 1, "no line end");
        const std::string_view line = Text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        if (ended) Damaged(lineNumber, "text after the end");
        if (lineNumber == 1) {
            if (line != JournalMagic) throw EMergeJournalError("Not a merge journal");
            continue;
        }
        const std::vector<std::string_view> f = SplitFields(line);
        const std::string_view tag = f[0];
        // Has to run before a branch reads f[1] or beyond, because a short line has no such
        // elements.
        const auto expect = [&](size_t Count) {
            if (f.size() != Count) Damaged(lineNumber, "wrong field count");
        };
        if (tag == "end") {
            expect(1);
            ended = true;
        } else if (tag == "op") {
            expect(2);
            const int32_t op = NumberField(f[1], lineNumber);
            // The bounds are those of TMergeOperation; checking first keeps the cast from making a
            // value that the enum does not name.
            if (op < 1 || op > 4) Damaged(lineNumber, "unknown operation");
            journal.Operation = static_cast<TMergeOperation>(op);
        } else if (tag == "state") {
            expect(2);
            journal.State = NumberField(f[1], lineNumber);
            // The bounds are msIdle and msMerged. TMergePatients::Restore narrows the value to
            // uint8_t, where 256 would turn into 0.
            if (journal.State < 0 || journal.State > 10) Damaged(lineNumber, "unknown state");
        } else if (tag == "clinic") {
            expect(2);
            journal.ClinicID = NumberField(f[1], lineNumber);
        } else if (tag == "fdb") {
            expect(2);
            journal.FdbPath = UnescapedField(f[1], lineNumber);
        } else if (tag == "dest") {
            expect(3);
            journal.DestinationID = UnescapedField(f[1], lineNumber);
            journal.DestinationKey = UnescapedField(f[2], lineNumber);
        } else if (tag == "deleting") {
            expect(2);
            if (f[1] != "0" && f[1] != "1") Damaged(lineNumber, "bad flag");
            journal.Deleting = f[1] == "1";
        } else if (tag == "dblock") {
            expect(2);
            journal.DbLocks.push_back(UnescapedField(f[1], lineNumber));
        } else if (tag == "fdblock") {
            expect(2);
            journal.FdbLocks.push_back(UnescapedField(f[1], lineNumber));
        } else if (tag == "db") {
            expect(5);
            TDbMergeAction action;
            const int32_t kind = NumberField(f[1], lineNumber);
            if (kind != 0 && kind != 1) Damaged(lineNumber, "unknown action");
            action.Kind = static_cast<uint8_t>(kind);
            action.PatientKey = UnescapedField(f[2], lineNumber);
            action.ImageId = UnescapedField(f[3], lineNumber);
            action.ImageGuid = UnescapedField(f[4], lineNumber);
            journal.DbActions.push_back(std::move(action));
        } else if (tag == "ct") {
            expect(7);
            TCtRecordingMoved move;
            move.DriverIndex = NumberField(f[1], lineNumber);
            if (move.DriverIndex < 0) Damaged(lineNumber, "bad driver");
            move.SourceName = UnescapedField(f[2], lineNumber);
            move.SourceFolder = UnescapedField(f[3], lineNumber);
            move.DestinationFolder = UnescapedField(f[4], lineNumber);
            move.NewFolderName = UnescapedField(f[5], lineNumber);
            move.OldFolderName = UnescapedField(f[6], lineNumber);
            journal.CtMoves.push_back(std::move(move));
        } else if (tag == "rootdest") {
            expect(2);
            journal.FolderRoot.Destination = UnescapedField(f[1], lineNumber);
        } else if (tag == "item") {
            expect(5);
            const int32_t depth = NumberField(f[1], lineNumber);
            // An item may go at most one level below the last open folder. At the start path holds
            // just the root, so depth 1 is accepted and depth 2 refused; after a folder at depth
            // 1, depth 2 is accepted as well.
            if (depth < 1 || depth > MergeJournalMaxDepth || static_cast<size_t>(depth) > path.size())
                Damaged(lineNumber, "bad depth");
            if (f[2] != "F" && f[2] != "f") Damaged(lineNumber, "bad item kind");
            // Closes the folders at this depth and below, leaving the parent last. It must precede
            // emplace_back, which may move the earlier siblings in memory: no pointer to one of
            // them may be left in path. With root, A and A's child B open, depth 2 leaves root and
            // A, and the new item becomes B's sibling.
            path.resize(static_cast<size_t>(depth));
            TFdbMergeItem& item = path.back()->Children.emplace_back();
            item.IsFolder = f[2] == "F";
            item.Source = UnescapedField(f[3], lineNumber);
            item.Destination = UnescapedField(f[4], lineNumber);
            // Only a folder takes children: a file closes its level.
            if (item.IsFolder) path.push_back(&item);
        } else {
            Damaged(lineNumber, "unknown record");
        }
    }
    if (!ended) throw EMergeJournalError("Merge journal cut short");
    return journal;
}

// The old journal stays under its name until the rename, so a failure in an earlier step leaves it
// as it was. A temporary file may remain then; the next save removes it.
void SaveMergeJournal(const std::string& FileName, const TMergeJournal& Journal)
{
    const std::string text = MergeJournalText(Journal);
    const std::string temporary = FileName + ".tmp";
    const auto fail = [&](const char* Step) {
        throw EMergeJournalError(Format("Could not write the merge journal %s (%s): %s", FileName, Step,
                                        std::strerror(errno)));
    };
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, which is why a leftover temporary is unlinked first. Nothing
    // that already exists under the name, a link included, is written through.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) fail("open");
    // Every workstation's user reads it at the next start, whatever this process's umask.
    if (::fchmod(fd, 0660) != 0) {
        ::close(fd);
        fail("chmod");
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too, as the loop would otherwise repeat without
        // progress. A short write is no failure: the rest follows in the next round.
        if (n <= 0) {
            ::close(fd);
            fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the journal's name
    // on a file with incomplete content.
    if (::fsync(fd) != 0) {
        ::close(fd);
        fail("sync");
    }
    if (::close(fd) != 0) fail("close");
    // Replaces the name in one step, so a reader opens either the old journal or the new one,
    // never a half-written file.
    if (::rename(temporary.c_str(), FileName.c_str()) != 0) fail("rename");
}

std::optional<TMergeJournal> LoadMergeJournal(const std::string& FileName)
{
    // The locks folder is shared: the journal must be a regular file of bounded size.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file means that there is no journal. Other errors are raised, so that an
        // unreadable journal is not taken for the absence of an interrupted merge.
        if (errno == ENOENT) return std::nullopt;
        throw EMergeJournalError(Format("Could not read the merge journal %s: %s", FileName, std::strerror(errno)));
    }
    struct stat info {};
    // Asks the open descriptor, not the name, so the answer concerns the very file that is read
    // below. Thanks to O_NONBLOCK a FIFO under this name does not hold up the open and is refused
    // here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > MergeJournalMaxBytes) {
        ::close(fd);
        throw EMergeJournalError(Format("Merge journal %s is not a regular file of at most %d bytes", FileName,
                                        static_cast<int32_t>(MergeJournalMaxBytes)));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw EMergeJournalError(Format("Could not read the merge journal %s: %s", FileName, std::strerror(errno)));
        }
        if (n == 0) break;
        // The file may have grown since fstat, so the limit is tested again before each append.
        if (text.size() + static_cast<size_t>(n) > MergeJournalMaxBytes) {
            ::close(fd);
            throw EMergeJournalError("Merge journal too large");
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadMergeJournalText(text);
}

// A file that is already gone counts as removed, so the call may be repeated.
void RemoveMergeJournal(const std::string& FileName)
{
    if (::unlink(FileName.c_str()) != 0 && errno != ENOENT)
        throw EMergeJournalError(Format("Could not remove the merge journal %s: %s", FileName, std::strerror(errno)));
}

}  // namespace orbenta
