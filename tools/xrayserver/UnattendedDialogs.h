// Questions with nobody to answer them. The helper library runs inside an installer and its
// command-line wrapper inside scripts: a question of the retrying file operations ("try again?")
// would be answered with its default, Yes, for ever. While this object lives, a question ends the
// operation instead, raising an Exception with the question's text (without the question word);
// other messages go to standard error as without a dialog provider.
#pragma once

#include "platform/win/MessageDialog.h"

namespace orbenta {

class TUnattendedDialogs {
public:
    TUnattendedDialogs();
    ~TUnattendedDialogs();
    TUnattendedDialogs(const TUnattendedDialogs&) = delete;
    TUnattendedDialogs& operator=(const TUnattendedDialogs&) = delete;

private:
    TMessageDialogProvider previous_;
};

}  // namespace orbenta
