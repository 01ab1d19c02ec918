// The standard message dialog, reached through an installable provider.
//
// A GUI program installs a provider that shows a real dialog; until one is installed (tools,
// services, tests) a message goes to standard error as "<caption>: <text>" and the call answers
// with the dialog's default button, as a user pressing Enter would. Installing and calling are
// thread-safe; the provider runs on the calling thread and decides itself where it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orbenta {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the dialog shows them.
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};

// A set of buttons.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (const TMsgDlgBtn button : buttons) {
            bits_ |= Bit(button);
        }
    }

    constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ & Bit(button)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint16_t Bits() const { return bits_; }

    constexpr TMsgDlgButtons operator+(TMsgDlgButtons other) const
    {
        return FromBits(static_cast<uint16_t>(bits_ | other.bits_));
    }
    constexpr TMsgDlgButtons operator-(TMsgDlgButtons other) const
    {
        return FromBits(static_cast<uint16_t>(bits_ & ~other.bits_));
    }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    static constexpr uint16_t Bit(TMsgDlgBtn button)
    {
        return static_cast<uint16_t>(1U << static_cast<unsigned>(button));
    }
    static constexpr TMsgDlgButtons FromBits(uint16_t bits)
    {
        TMsgDlgButtons set;
        set.bits_ = bits;
        return set;
    }

    uint16_t bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo,
                                              TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                                   TMsgDlgBtn::mbIgnore};

// What a dialog answers: the button that closed it.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

// The result a button gives; mrNone for mbHelp, which shows help and does not close.
TModalResult ModalResultOf(TMsgDlgBtn button);
// The dialog's caption for a type: "Warning", "Error", "Information", "Confirm", and "Message"
// for mtCustom, each through MsgDlgText.
std::string MsgDlgTypeCaption(TMsgDlgType type);
// The caption of a button ("&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All",
// "N&o to All", "Yes to &All", "&Help", "Close"), through MsgDlgText.
std::string MsgDlgButtonCaption(TMsgDlgBtn button);
// The standard dialogs' texts in the program's language: a standard English text (a caption, a
// button caption, "Help" or "No help available") is shown as its replacement once one is set.
// Set at start-up on the main thread, read by the dialogs.
void SetMsgDlgText(const std::string& standard, const std::string& replacement);
std::string MsgDlgText(const std::string& standard);
// Drops every replacement.
void ClearMsgDlgTexts();
// The button that Enter presses: `preferred` when it is in the set and closes the dialog;
// otherwise OK when present, else Yes, else the first button that closes the dialog; none for a
// set without such a button.
std::optional<TMsgDlgBtn> DefaultMsgDlgButton(TMsgDlgButtons buttons,
                                              std::optional<TMsgDlgBtn> preferred = {});

struct TMessageDlgRequest {
    std::string Text;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons;
    int32_t HelpCtx = 0;
    // Screen position of the dialog's top left corner; -1, -1 centres it.
    int X = -1;
    int Y = -1;
    // Already resolved with DefaultMsgDlgButton.
    std::optional<TMsgDlgBtn> DefaultButton;
    // The box's own caption; empty gives MsgDlgTypeCaption(DlgType).
    std::string Caption;
};

// Shows the request and returns the modal result.
using TMessageDialogProvider = std::function<TModalResult(const TMessageDlgRequest&)>;

// Installs a provider (an empty one restores the standard-error fallback) and returns the one
// installed before.
TMessageDialogProvider SetMessageDialogProvider(TMessageDialogProvider provider);

TModalResult MessageDlg(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int32_t helpCtx);
TModalResult MessageDlg(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int32_t helpCtx, TMsgDlgBtn defaultButton);
TModalResult MessageDlgPos(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int32_t helpCtx, int x, int y);
TModalResult MessageDlgPos(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int32_t helpCtx, int x, int y, TMsgDlgBtn defaultButton);

// A message box with its own caption, centred, without an owner window (the platform's
// task-modal box): the system's own questions and errors that name their caption.
TModalResult MessageBoxDlg(std::string_view text, std::string_view caption, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons);

}  // namespace orbenta
