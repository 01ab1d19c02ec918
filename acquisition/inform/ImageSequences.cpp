/*
 * Holds the program-wide sequence list, moves it to and from an ini file, and steps through one
 * sequence for the form. Loading rebuilds the list from the ini sections; saving rewrites a
 * section per sequence and then erases the left-over ones. The runner keeps only a bare pointer to
 * a sequence and a step index, and each of its moves ends in GoToSequenceStep, which reports to
 * the form through callbacks; an unset callback is skipped.
 */
#include "acquisition/inform/ImageSequences.h"

#include <algorithm>

#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {
namespace {

// The settings group of the program-wide ini files kept beside the group ini files.
constexpr int32_t ImageSeqGroup = 20;
const char* const ImageSeqIni = "ImageSeq";

void WriteWhenSet(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, const std::string& Value)
{
    // A missing key reads back as an empty text, so leaving it out loses nothing.
    if (!Value.empty()) Ini.WriteString(Section, Key, Value);
}

// An ini value holds one line: line breaks typed into the notes become blanks.
std::string OneLine(std::string Text)
{
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    for (char& c : Text)
        if (c == '\r' || c == '\n') c = ' ';
    return Text;
}

}  // namespace

TImageSeqList& ImageSequences()
{
    static TImageSeqList list;
    return list;
}

void LoadImageSequences(const TCustomIniFile& Ini, TImageSeqList& List)
{
    List.clear();
    TStringList sections;
    Ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        timageseq sequence;
        sequence.Name = sections.Strings(i);
        sequence.SoundBefore = Ini.ReadString(sequence.Name, "SoundBefore", "");
        sequence.SoundAfter = Ini.ReadString(sequence.Name, "SoundAfter", "");
        // Every stored step has its ToothPos key: a count beyond the keys of the section is no
        // sequence of ours and is not followed.
        TStringList keys;
        Ini.ReadSection(sequence.Name, keys);
        // The key count is only an upper limit, since sounds and NumberOf count as keys too:
        // NumberOf=5000 in a section of 4 keys gives 4 steps. A negative NumberOf gives none.
        const int32_t count = std::min(Ini.ReadInteger(sequence.Name, "NumberOf", 0), keys.Count());
        for (int32_t n = 1; n <= count; ++n) {
            const std::string number = std::to_string(n);
            sequence.Steps.push_back({Ini.ReadString(sequence.Name, "ToothPos" + number, ""),
                                      Ini.ReadString(sequence.Name, "Sound" + number, ""),
                                      Ini.ReadString(sequence.Name, "Notes" + number, "")});
        }
        List.push_back(std::move(sequence));
    }
}

void SaveImageSequences(TCustomIniFile& Ini, const TImageSeqList& List)
{
    // The sections found before writing; each one that matches a sequence is struck off, and the
    // rest are erased at the end.
    TStringList present;
    Ini.ReadSections(present);
    for (const timageseq& sequence : List) {
        // Erased first because keys of dropped steps would stay behind: going from 5 steps to 3
        // would leave ToothPos4 and ToothPos5, and emptied texts would keep their old values.
        Ini.EraseSection(sequence.Name);
        // Runs backwards so that Delete does not shift entries still to be visited.
        for (int i = present.Count() - 1; i >= 0; --i)
            if (present.Strings(i) == sequence.Name) present.Delete(i);
        WriteWhenSet(Ini, sequence.Name, "SoundBefore", sequence.SoundBefore);
        WriteWhenSet(Ini, sequence.Name, "SoundAfter", sequence.SoundAfter);
        Ini.WriteInteger(sequence.Name, "NumberOf", static_cast<int32_t>(sequence.Steps.size()));
        for (size_t n = 0; n < sequence.Steps.size(); ++n) {
            const std::string number = std::to_string(n + 1);
            const timageseqitem& step = sequence.Steps[n];
            // Written even when empty, unlike sound and notes: the loader limits the steps by the
            // number of keys.
            Ini.WriteString(sequence.Name, "ToothPos" + number, step.ToothPositions);
            WriteWhenSet(Ini, sequence.Name, "Sound" + number, step.Sound);
            WriteWhenSet(Ini, sequence.Name, "Notes" + number, OneLine(step.Notes));
        }
    }
    for (int i = 0; i < present.Count(); ++i) Ini.EraseSection(present.Strings(i));
}

void LoadImageSequences()
{
    if (ObSettingsMgr == nullptr) return;
    // When no ini comes back, the list keeps what it had.
    if (const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni(ImageSeqIni, ImageSeqGroup))
        LoadImageSequences(*ini, ImageSequences());
}

void SaveImageSequences()
{
    if (ObSettingsMgr == nullptr) return;
    if (const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni(ImageSeqIni, ImageSeqGroup)) {
        SaveImageSequences(*ini, ImageSequences());
        ini->UpdateFile();
    }
}

// ---- stepping ----

void TImageSequenceRunner::StartSequence(const timageseq* Sequence, bool Acquire)
{
    // With a null Sequence no sound is played, and step 0 of nothing clears the form's display.
    current_ = Sequence;
    if (current_ != nullptr && PlaySound) PlaySound(current_->SoundBefore);
    GoToSequenceStep(0, Acquire);
}

void TImageSequenceRunner::GoToSequenceStep(int Index, bool Acquire)
{
    // Taken over even when Index is out of range; the sequence then stays current with no step
    // shown.
    step_ = Index;
    const int count = current_ != nullptr ? static_cast<int>(current_->Steps.size()) : 0;
    if (current_ != nullptr && Index >= 0 && Index < count) {
        const timageseqitem& step = current_->Steps[static_cast<size_t>(Index)];
        // The step's positions are passed on before the X-ray command that acquires them. In a
        // sequence of 3, steps 0 and 1 send mode 3 and step 2 sends 0.
        if (ShowStep) ShowStep(step);
        if (PlaySound) PlaySound(step.Sound);
        if (Acquire && Xray) Xray(Index < count - 1 ? 3 : 0);
        if (ShowCounter)
            ShowCounter(std::to_string(Index + 1) + "/" + std::to_string(count), Index > 0, Index < count - 1);
        return;
    }
    if (ClearStep) ClearStep();
    if (ShowCounter) ShowCounter("", current_ != nullptr && Index > 0, current_ != nullptr && Index < count - 1);
}

void TImageSequenceRunner::NextSequenceStep(bool Acquire)
{
    if (current_ == nullptr) {
        StartSequence(nullptr, Acquire);
        return;
    }
    // The size is cast before 1 is subtracted: an empty sequence gives -1 and ends here, where the
    // unsigned size would wrap around.
    if (step_ < static_cast<int>(current_->Steps.size()) - 1) {
        GoToSequenceStep(step_ + 1, Acquire);
        return;
    }
    // Must come before StartSequence, which drops current_ and with it the sound's name.
    if (PlaySound) PlaySound(current_->SoundAfter);
    StartSequence(nullptr, Acquire);
}

void TImageSequenceRunner::PreviousSequenceStep()
{
    // Going back never acquires, so an image is not taken again just by looking at an earlier
    // step.
    if (current_ != nullptr && step_ > 0) GoToSequenceStep(step_ - 1, false);
    else StartSequence(nullptr, false);
}

bool TImageSequenceRunner::GetImageSequence(std::string& Name, std::string& Steps) const
{
    Name.clear();
    Steps.clear();
    // A single-step sequence counts as none, and both texts stay empty. Steps "11 12" and "21"
    // give "11 12,21".
    if (current_ == nullptr || current_->Steps.size() <= 1) return false;
    Name = current_->Name;
    for (size_t i = 0; i < current_->Steps.size(); ++i) {
        if (i > 0) Steps += ",";
        Steps += current_->Steps[i].ToothPositions;
    }
    return true;
}

}  // namespace orbenta
