// Mail through the workstation's mail program, and the outside e-mail program of the options.
//
// This system has no Simple MAPI: "send through the mail program" opens the user's mail program
// with a new message (xdg-email: recipient, subject, body, attachments), and receiving through it
// answers MapiReceiveNotAvailable. The MAPI result codes and their texts stay, for the callers'
// messages. The outside e-mail program gets its message in a command file ("recipient=",
// "subject=", one "notetext=" per body line, one "attdel=" per attachment) in the user's private
// temporary folder. Every program is started with an argument vector, never through a shell.
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta {

class TEMailOptions;

// Result codes of the mail calls (MAPI's, and this binding's own from 2001 on).
inline constexpr int32_t MapiSuccess = 0;
// Also what a call answers when the mail program could not be started: its error was shown, and
// callers treat it like a cancel by the user.
inline constexpr int32_t MapiUserAbort = 1;
inline constexpr int32_t MapiFailure = 2;
inline constexpr int32_t MapiNotInstalled = 2001;
inline constexpr int32_t MapiReceiveNotAvailable = 2007;

// The MAPI code's name ("No error", "USER_ABORT" ...), "General MAPI error: MAPI32 is probably not
// installed" for 0x7FFFFFFF, else "Unknown error".
std::string MapiErrorText(int32_t Code);
// MapiErrorText up to 1999, the binding's own texts from 2001, else "(Unknown code: %d)".
std::string MapiErrorMessage(int32_t Code);
// Nothing for 0; else the error box "MAPI error: " + MapiErrorMessage.
void ShowMapiError(int32_t Code);
// The error box "E-mail error performing %s: %s" with Step and MapiErrorMessage(Code).
void ShowMailStepError(const std::string& Step, int32_t Code);

// "name|path": the display name before the first "|" (the path's file name when empty) and the
// path after it, at most 300 characters; without "|" the path and its file name.
void SplitAttachmentSpec(const std::string& Text, std::string& DisplayName, std::string& Path);

// Purpose 1 (reading): MapiReceiveNotAvailable; 2 (sending): MapiSuccess, as the mail program
// needs no session of ours.
int32_t MapiInitFromOptions(int32_t Purpose, const TEMailOptions& Options);

// Opens the mail program with a new message. Attachments are "name|path" or bare paths; the mail
// program names each after its file (it takes no other name). Recipient may hold several
// addresses separated by ";"; without one the user fills it in. An address that the mail program
// would take for one of its options ("-...") or for a link with further fields ("mailto:...")
// is refused with MapiFailure, nothing started. MapiUserAbort when the program could not be
// started (its error box shown); MapiSuccess once it runs.
int32_t MapiSendFiles(const std::string& Originator, const std::string& Recipient, const std::string& Subject,
                      const std::string& Body, const std::vector<std::string>& Attachments,
                      const TEMailOptions& Options);
int32_t MapiSendFile(const std::string& Originator, const std::string& FilePath, const std::string& FileDisplayName,
                     const std::string& Recipient, const std::string& Subject, const std::string& Body,
                     const TEMailOptions& Options);

// Starts the outside e-mail program of Options.IEMailProgramPath: with attachments, with the
// arguments "-o=<command file>" and "-d". A command file that cannot be written shows "Error writing
// temp file." CR LF + its name and gives false. Line breaks in Recipient and Subject become blanks
// (they would start lines of their own in the command file); an attachment path holding one is
// refused the same way as a failed write. True when the program started; when it does not, its
// command file is removed.
bool SendByExternalProgram(const std::string& Recipient, const std::string& Subject, const std::string& Body,
                           const std::vector<std::string>& Attachments, const TEMailOptions& Options);

// Starts the outside e-mail program for receiving; when it does not start, the information box
// "Executing  IE-mail program:" CR LF + the command.
void RunEmailProgram(const TEMailOptions& Options);

}  // namespace orbenta
