#pragma once

#include "JsonValue.h"

#include <QDialog>

#include <functional>

// What the standalone window needs of a sign-in dialog. The dialog class lives in the
// main-window library, which links against this one, so it arrives through
// SignInDialogRegistry instead of a direct dependency.
class StandaloneSignInDialog {
public:
    // Receives the signed-in user's record, before the dialog is accepted.
    using OnLogin = std::function<void(const Json& user)>;

    virtual ~StandaloneSignInDialog() = default;

    // Runs the dialog modally; QDialog::Accepted once a user has signed in.
    virtual int run() = 0;
};
