// A scripted source manager with one or more sources for the scan engine's tests: it answers
// like a well-behaved source unless the test scripts another answer for a triplet, and records
// every call ("DG_CONTROL/DAT_PARENT/MSG_OPENDSM") and every capability set.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/TwainNames.h"
#include "capture/scan/TwainSourceManager.h"

namespace orbenta::testing {

// One scripted answer: the return code, the condition DAT_STATUS then reports, and what it writes
// into the call's data.
struct TScriptedAnswer {
    // An answer left at its defaults succeeds and writes nothing. It still replaces the built-in
    // answer, so side effects of that one, such as remembering the parent, do not happen.
    uint16_t ReturnCode = TWRC_SUCCESS;
    // Reaches the source's Condition only when ReturnCode is something other than TWRC_SUCCESS.
    uint16_t Condition = TWCC_SUCCESS;
    // Runs before the return code is looked at, so a failing answer can fill data too. It gets the
    // raw pointer of the call and must cast it to the structure which that triplet uses.
    std::function<void(void* Data)> Fill;
};

// A strip of a memory transfer: its rows (BytesPerRow each) from row YOffset, and the answer.
struct TScriptedStrip {
    uint16_t ReturnCode = TWRC_SUCCESS;
    std::vector<uint8_t> Bytes;
    // TWON_DONTCARE32 is TWAIN's mark for a field the source did not fill; a test that leaves
    // these three alone hands that mark on to the engine.
    uint32_t BytesPerRow = TWON_DONTCARE32;
    uint32_t Rows = TWON_DONTCARE32;
    uint32_t YOffset = TWON_DONTCARE32;
};

// Plays both the source manager and its sources. Each call comes in through Entry, which prefers a
// scripted answer and otherwise falls back to Default, where the public fields below supply the
// data. A test may change those fields between calls, because they are read anew at each call.
class TScriptedTwain {
public:
    // MSG_PROCESSEVENT is left out, since its number depends on how many messages the event loop
    // happens to deliver.
    std::vector<std::string> Calls;
    // Answers for a triplet, used in order; the last one stays.
    std::map<std::string, std::deque<TScriptedAnswer>> Answers;
    // The position decides the identity: the source at index 0 is reported with Id 1, the next
    // with Id 2.
    std::vector<std::string> SourceNames{"Scanner A", "Scanner B"};
    // Capabilities set: (cap, item type, item), in order.
    struct TSet {
        uint16_t Cap, ItemType;
        uint32_t Item;
    };
    // Holds accepted sets only. A refused MSG_SET appears in Calls but not here.
    std::vector<TSet> Sets;
    // Capabilities whose MSG_SET the source refuses (TWCC_BADVALUE).
    std::vector<uint16_t> RefusedCaps;
    // Capabilities the source does not have: their MSG_SET fails with TWCC_CAPUNSUPPORTED.
    std::vector<uint16_t> MissingCaps;
    // What ICAP_XFERMECH reads back; none: the value set.
    std::optional<uint16_t> Mechanism;
    // Whether enabling posts MSG_XFERREADY.
    bool ReadyOnEnable = true;
    TW_IMAGEINFO Info{};
    // Bytes of a transfer buffer, given as both the largest and the preferred size; the smallest
    // is 1.
    uint32_t Preferred = 16;
    // Each DAT_IMAGEMEMXFER call uses up one strip, whatever its return code; with none left the
    // call fails.
    std::deque<TScriptedStrip> Strips;
    // Counts MSG_ENDXFER answers, in order; the last one stays.
    std::deque<uint16_t> Pending{0};
    // The native transfer's DIB, handed over (owned by the receiver).
    std::function<HGLOBAL()> NativeDib;
    // Any message other than MSG_SET reads from here. ICAP_XFERMECH is answered earlier from
    // Mechanism and Sets, so an entry for it has no effect.
    std::map<uint16_t, TW_ONEVALUE> Current;  // one-value answers of MSG_GETCURRENT
    // Borrowed from the data of MSG_OPENDSM. It stays null when a scripted answer takes that call,
    // and Post then queues nothing.
    TTwainParent* Parent = nullptr;
    // The condition of the latest failure, kept until DAT_STATUS reads it.
    uint16_t Condition = TWCC_SUCCESS;
    // A single slot: a second Post before the first was fetched replaces it.
    uint16_t PendingEvent = MSG_NULL;

    // Posts a source notification, as a source does on its own.
    void Post(uint16_t Message)
    {
        // The event is stored before the message goes out, so whoever handles the message finds
        // it. The DAT_EVENT answer looks only at this slot and not at the message number posted
        // below.
        PendingEvent = Message;
        if (Parent != nullptr) Parent->PostMessage(0x5c5c);
    }

    int CountOf(const std::string& Triplet) const
    {
        int n = 0;
        // Adds 1 for each exact match, as the comparison yields a bool.
        for (const std::string& call : Calls) n += call == Triplet;
        return n;
    }

    uint16_t Entry(TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
    {
        // Keys of Answers must be spelled just as these name functions spell them; a key that
        // differs is never matched, and the default answer is given without a hint.
        const std::string triplet = DgName(DG) + "/" + DatName(DAT) + "/" + MsgName(MSG);
        if (MSG != MSG_PROCESSEVENT) Calls.push_back(triplet);
        if (auto it = Answers.find(triplet); it != Answers.end() && !it->second.empty()) {
            // Copied rather than referenced, because pop_front destroys the front element before
            // its Fill is used.
            const TScriptedAnswer answer = it->second.front();
            // With two answers, a failure and then a success, the first call fails and shrinks the
            // queue to one; from then on each call succeeds.
            if (it->second.size() > 1) it->second.pop_front();
            if (answer.Fill) answer.Fill(Data);
            // A success leaves an older condition standing. A cancel scripted with condition 0
            // overwrites it with TWCC_SUCCESS.
            if (answer.ReturnCode != TWRC_SUCCESS) Condition = answer.Condition;
            return answer.ReturnCode;
        }
        return Default(Destination, DG, DAT, MSG, Data);
    }

private:
    // A triplet without a branch of its own succeeds and leaves its data untouched, which is how
    // opening, closing and disabling a source work here. The branches for MSG_OPENDSM and
    // MSG_ENABLEDS only add a side effect and run on to that final success.
    uint16_t Default(TW_IDENTITY*, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
    {
        if (DAT == DAT_PARENT && MSG == MSG_OPENDSM) Parent = static_cast<TTwainParent*>(Data);
        if (DAT == DAT_STATUS) {
            *static_cast<TW_STATUS*>(Data) = {Condition, 0};
            // Reading the condition clears it, so asking twice after one failure gives
            // TWCC_SUCCESS the second time.
            Condition = TWCC_SUCCESS;
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_IDENTITY && (MSG == MSG_GETFIRST || MSG == MSG_GETNEXT)) {
            if (MSG == MSG_GETFIRST) next_ = 0;
            // With the two default names, MSG_GETFIRST gives Id 1, MSG_GETNEXT gives Id 2, and the
            // next MSG_GETNEXT finds 2 >= 2 and ends the list. An empty SourceNames ends it at
            // MSG_GETFIRST.
            if (next_ >= SourceNames.size()) return TWRC_ENDOFLIST;
            auto& identity = *static_cast<TW_IDENTITY*>(Data);
            identity = {};
            identity.Id = static_cast<uint32_t>(next_ + 1);
            // At most size - 1 characters are copied; the zeroing above supplies the terminator
            // for a name that fills the field.
            std::strncpy(identity.ProductName, SourceNames[next_++].c_str(), sizeof identity.ProductName - 1);
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_CAPABILITY) return Capability(MSG, *static_cast<TW_CAPABILITY*>(Data));
        // Posted while the enabling call is still running, so the receiver must queue the message
        // rather than handle it on the spot.
        if (DAT == DAT_USERINTERFACE && MSG == MSG_ENABLEDS && ReadyOnEnable) Post(MSG_XFERREADY);
        if (DAT == DAT_EVENT) {
            auto& event = *static_cast<TW_EVENT*>(Data);
            if (PendingEvent == MSG_NULL) return TWRC_NOTDSEVENT;
            event.TWMessage = PendingEvent;
            // Emptied so that one Post is reported once.
            PendingEvent = MSG_NULL;
            return TWRC_DSEVENT;
        }
        if (DAT == DAT_IMAGEINFO) {
            *static_cast<TW_IMAGEINFO*>(Data) = Info;
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_SETUPMEMXFER) {
            *static_cast<TW_SETUPMEMXFER*>(Data) = {1, Preferred, Preferred};
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_IMAGEMEMXFER) {
            // Sets no condition of its own, so DAT_STATUS reports whatever was there before,
            // normally TWCC_SUCCESS.
            if (Strips.empty()) return TWRC_FAILURE;
            TScriptedStrip strip = Strips.front();
            Strips.pop_front();
            auto& xfer = *static_cast<TW_IMAGEMEMXFER*>(Data);
            // Cuts the strip to the caller's buffer so the copy cannot run past it: 20 scripted
            // bytes into a buffer of 16 write 16, and the other 4 are dropped.
            if (strip.Bytes.size() > xfer.Memory.Length) strip.Bytes.resize(xfer.Memory.Length);
            if (!strip.Bytes.empty()) std::memcpy(xfer.Memory.TheMem, strip.Bytes.data(), strip.Bytes.size());
            xfer.BytesWritten = static_cast<uint32_t>(strip.Bytes.size());
            xfer.BytesPerRow = strip.BytesPerRow;
            xfer.Rows = strip.Rows;
            xfer.YOffset = strip.YOffset;
            xfer.XOffset = 0;
            return strip.ReturnCode;
        }
        if (DAT == DAT_IMAGENATIVEXFER) {
            *static_cast<HGLOBAL*>(Data) = NativeDib ? NativeDib() : nullptr;
            return TWRC_XFERDONE;
        }
        if (DAT == DAT_PENDINGXFERS) {
            auto& pending = *static_cast<TW_PENDINGXFERS*>(Data);
            // Pending must hold at least one value. Every DAT_PENDINGXFERS message takes an
            // answer, not just MSG_ENDXFER: with {1, 0} the first call reads 1 and all later ones
            // 0.
            pending.Count = Pending.front();
            if (Pending.size() > 1) Pending.pop_front();
            return TWRC_SUCCESS;
        }
        // A source without a palette, unless a test scripts the triplet.
        if (DG == DG_IMAGE && DAT == DAT_PALETTE8) return TWRC_FAILURE;
        return TWRC_SUCCESS;
    }

    uint16_t Capability(uint16_t MSG, TW_CAPABILITY& Capability)
    {
        if (MSG == MSG_SET) {
            // Checked before MissingCaps, so a capability listed in both is refused with
            // TWCC_BADVALUE.
            if (std::find(RefusedCaps.begin(), RefusedCaps.end(), Capability.Cap) != RefusedCaps.end()) {
                Condition = TWCC_BADVALUE;
                return TWRC_FAILURE;
            }
            if (std::find(MissingCaps.begin(), MissingCaps.end(), Capability.Cap) != MissingCaps.end()) {
                Condition = TWCC_CAPUNSUPPORTED;
                return TWRC_FAILURE;
            }
            TLockedBlock locked(Capability.hContainer);
            TW_ONEVALUE value;
            // Reads a TW_ONEVALUE without looking at ConType, so the caller's container must be at
            // least that large.
            std::memcpy(&value, locked.Data(), sizeof value);
            Sets.push_back({Capability.Cap, value.ItemType, value.Item});
            return TWRC_SUCCESS;
        }
        if (Capability.Cap == ICAP_XFERMECH) {
            uint16_t mechanism = Mechanism.value_or(TWSX_NATIVE);
            // Without a scripted Mechanism the loop runs to the end, so the last accepted set
            // wins; with no set at all the answer is TWSX_NATIVE.
            if (!Mechanism)
                for (const TSet& set : Sets)
                    if (set.Cap == ICAP_XFERMECH) mechanism = static_cast<uint16_t>(set.Item);
            // The header up to ItemList plus two 16-bit items, 4 bytes. GHND memory is movable,
            // hence the lock before it is written.
            HGLOBAL block = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + 4);
            auto* list = static_cast<TW_ENUMERATION*>(GlobalLock(block));
            list->ItemType = TWTY_UINT16;
            list->NumItems = 2;
            // Points at the second item, the mechanism. A reader that took the first item instead
            // would always see TWSX_NATIVE.
            list->CurrentIndex = 1;
            const uint16_t items[2] = {TWSX_NATIVE, mechanism};
            std::memcpy(list->ItemList, items, sizeof items);
            GlobalUnlock(block);
            Capability.ConType = TWON_ENUMERATION;
            Capability.hContainer = block;
            return TWRC_SUCCESS;
        }
        const auto current = Current.find(Capability.Cap);
        if (current == Current.end()) {
            Condition = TWCC_CAPUNSUPPORTED;
            return TWRC_FAILURE;
        }
        // A new block for each answer, since the receiver of a capability container is the one who
        // frees it.
        HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        std::memcpy(GlobalLock(block), &current->second, sizeof(TW_ONEVALUE));
        GlobalUnlock(block);
        Capability.ConType = TWON_ONEVALUE;
        Capability.hContainer = block;
        return TWRC_SUCCESS;
    }

    // Index of the next name to list; MSG_GETFIRST sets it back to 0.
    size_t next_ = 0;
};

// The library of a scripted source manager: "TWAIN_32.DLL", loading as Result says.
inline TTwainLibrary ScriptedLibrary(std::shared_ptr<TScriptedTwain> Twain,
                                     TTwainLoadResult Result = TTwainLoadResult::Loaded)
{
    // The manager owns its ITwainSourceManager through a unique_ptr, while the test must still
    // reach the script. The proxy is what gets owned and destroyed; the script behind it is
    // shared.
    class TProxy : public ITwainSourceManager {
    public:
        explicit TProxy(std::shared_ptr<TScriptedTwain> Twain) : twain_(std::move(Twain)) {}
        uint16_t Entry(TW_IDENTITY*, TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG,
                       void* Data) override
        {
            return twain_->Entry(Destination, DG, DAT, MSG, Data);
        }

    private:
        std::shared_ptr<TScriptedTwain> twain_;
    };
    return {"TWAIN_32.DLL", [Twain, Result](std::unique_ptr<ITwainSourceManager>& Manager) {
                // Any other result leaves Manager as it was. Each successful load makes a new
                // proxy on the same script, so recorded calls carry on across a reload.
                if (Result == TTwainLoadResult::Loaded) Manager = std::make_unique<TProxy>(Twain);
                return Result;
            }};
}

// A manager on a scripted source, with what it logged, showed and delivered.
struct TScriptedScan {
    // Must stay declared before Manager, whose initializer already uses it; members are
    // initialized in the order of declaration.
    std::shared_ptr<TScriptedTwain> Twain = std::make_shared<TScriptedTwain>();
    std::unique_ptr<THvxTwainManager> Manager;
    std::vector<std::string> LogLines;
    std::vector<TTwainState> States;
    std::vector<HGLOBAL> Images;

    explicit TScriptedScan(TTwainLoadResult Result = TTwainLoadResult::Loaded)
        : Manager(std::make_unique<THvxTwainManager>(ScriptedLibrary(Twain, Result)))
    {
        // The three callbacks hold this object's address, which is why it can be neither copied
        // nor assigned.
        Manager->OnLog = [this](THvxTwainManager&, const std::string& Text) { LogLines.push_back(Text); };
        Manager->OnStateChange = [this](THvxTwainManager&, TTwainState, TTwainState New) { States.push_back(New); };
        Manager->OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { Images.push_back(Dib); };
    }
    ~TScriptedScan()
    {
        // The lists are declared after Manager and would be destroyed before it, so the manager
        // goes first, while its callbacks still have lists to write to.
        Manager.reset();
        // The images delivered to OnImage belong to this object; a test must not free them itself.
        for (HGLOBAL image : Images) GlobalFree(image);
    }
    TScriptedScan(const TScriptedScan&) = delete;
    TScriptedScan& operator=(const TScriptedScan&) = delete;

    // Compares whole lines; a part of a logged line does not match.
    bool Logged(const std::string& Line) const
    {
        for (const std::string& line : LogLines)
            if (line == Line) return true;
        return false;
    }
};

}  // namespace orbenta::testing

#include "platform/win/MessageDialog.h"

namespace orbenta::testing {

// The message boxes shown while it lives, each answered with Answer (OK unless the test says).
class TCapturedBoxes {
public:
    TCapturedBoxes()
    {
        // Keeps the provider it replaces and puts it back at the end. Nested captures must
        // therefore end in reverse order, as local variables do.
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            Texts.push_back(Request.Text);
            return Answer;
        });
    }
    ~TCapturedBoxes() { SetMessageDialogProvider(previous_); }
    TCapturedBoxes(const TCapturedBoxes&) = delete;
    TCapturedBoxes& operator=(const TCapturedBoxes&) = delete;
    std::vector<std::string> Texts;
    // Read when a box is shown, so a test can change it between two boxes.
    TModalResult Answer = mrOk;

private:
    TMessageDialogProvider previous_;
};

}  // namespace orbenta::testing
