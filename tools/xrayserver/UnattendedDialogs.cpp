/*
 * Swaps in a dialog provider that throws on questions and prints other messages, and puts the
 * earlier provider back on destruction.
 */
#include "tools/xrayserver/UnattendedDialogs.h"

#include <cstdio>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

bool IsQuestion(const TMessageDlgRequest& request)
{
    // A No or Cancel button is what marks a question; a message without either is only printed.
    return request.Buttons.Contains(TMsgDlgBtn::mbNo) || request.Buttons.Contains(TMsgDlgBtn::mbCancel);
}

// The text without its last paragraph when that is the question ("Retry?").
std::string WithoutQuestion(const std::string& text)
{
    // "Cannot delete a\r\n\r\nRetry?" becomes "Cannot delete a"; a text that does not end in a
    // question mark stays whole.
    const size_t last = text.rfind("\r\n\r\n");
    if (last == std::string::npos || text.empty() || text.back() != '?') return text;
    return text.substr(0, last);
}

TModalResult AnswerUnattended(const TMessageDlgRequest& request)
{
    if (IsQuestion(request)) throw Exception(WithoutQuestion(request.Text));
    const std::string caption = request.Caption.empty() ? MsgDlgTypeCaption(request.DlgType) : request.Caption;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), request.Text.c_str());
    return request.DefaultButton ? ModalResultOf(*request.DefaultButton) : mrNone;
}

}  // namespace

TUnattendedDialogs::TUnattendedDialogs() : previous_(SetMessageDialogProvider(AnswerUnattended)) {}

TUnattendedDialogs::~TUnattendedDialogs()
{
    SetMessageDialogProvider(std::move(previous_));
}

}  // namespace orbenta
