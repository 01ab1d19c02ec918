// The small text prompt of the patient dialogs and the 11-test of citizen service numbers.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace orbenta {

// A modal box centred on the screen with a prompt of up to two lines, one edit field (its
// characters shown as "*" when Masked) and OK / Cancel. Value is the initial text and receives
// the answer on OK only; true on OK. MaxLength above 0 limits the answer's length (an answer that
// is stored in a database column).
bool InputStringDialog(QWidget* Owner, const std::string& Caption, const std::string& Prompt, bool Masked,
                       std::string& Value, int32_t MaxLength = 0);

// The text without its non-digits must be exactly 9 digits whose weighted sum
// 9·d1 + 8·d2 + ... + 2·d8 − d9 is divisible by 11.
bool Is11TestValid(const std::string& Text);

}  // namespace orbenta
