// Acquisition sequences: named series of tooth positions that the X-ray input form walks through
// step by step, kept in one program-wide list and stored in the settings ini "ImageSeq" (one
// section per sequence, in list order), and the stepping through one of them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbenta {

class TCustomIniFile;

struct timageseqitem {
    std::string ToothPositions;  // FDI and extra-type codes separated by blanks, whatever numbering is shown
    std::string Sound;
    std::string Notes;           // one ini value: one line
};

struct timageseq {
    std::string Name;  // also the ini section
    std::string SoundBefore;
    std::string SoundAfter;
    std::vector<timageseqitem> Steps;
};

using TImageSeqList = std::vector<timageseq>;

// The program's list; empty until it is loaded.
TImageSeqList& ImageSequences();

// Clears List and reads every section of Ini in file order.
void LoadImageSequences(const TCustomIniFile& Ini, TImageSeqList& List);
// Writes List into Ini and erases the sections of sequences no longer in it (removed or renamed);
// the caller writes Ini out.
void SaveImageSequences(TCustomIniFile& Ini, const TImageSeqList& List);
// The program's list from and into "ImageSeq" of the settings manager's settings group 20;
// nothing without a settings manager. Saving raises the settings manager's error when the file
// cannot be written.
void LoadImageSequences();
void SaveImageSequences();

// Follows one sequence of the list. The form gives it what a step shows and does; the list must
// not change while a sequence runs (the form starts none again after editing it).
class TImageSequenceRunner {
public:
    // Played without waiting.
    std::function<void(const std::string& SoundFile)> PlaySound;
    // A step comes up: its positions are selected and its notes shown.
    std::function<void(const timageseqitem& Step)> ShowStep;
    // No step: the selection and the step's texts are cleared.
    std::function<void()> ClearStep;
    // The X-ray command with XrayMode 3 (a step before the last) or 0 (the last step).
    std::function<void(uint8_t XrayMode)> Xray;
    // "2/3", or empty without a step; whether the previous and next buttons are enabled.
    std::function<void(const std::string& Counter, bool CanGoBack, bool CanGoOn)> ShowCounter;

    // Sequence (none ends the current one) becomes current: its SoundBefore, then step 0.
    void StartSequence(const timageseq* Sequence, bool Acquire);
    void GoToSequenceStep(int Index, bool Acquire);
    // The next step; after the last one its SoundAfter and the end of the sequence.
    void NextSequenceStep(bool Acquire);
    // The step before; before the first one the end of the sequence.
    void PreviousSequenceStep();
    // True while a sequence of more than one step runs: its name and its steps' positions joined
    // by ",".
    bool GetImageSequence(std::string& Name, std::string& Steps) const;

    const timageseq* Current() const { return current_; }
    int Step() const { return step_; }

private:
    const timageseq* current_ = nullptr;
    int step_ = 0;
};

}  // namespace orbenta
