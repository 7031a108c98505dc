#pragma once

#include "StandaloneSignInDialog.h"

#include <functional>
#include <memory>

class QWidget;

// The one place the standalone window gets its sign-in dialog from. The main-window library
// registers its factory while it loads; nothing is looked up by name. The factory decides
// where credentials go: the program's own account backend, never an address the user typed.
class SignInDialogRegistry {
public:
    using Factory = std::function<std::unique_ptr<StandaloneSignInDialog>(
        QWidget* parent, StandaloneSignInDialog::OnLogin on_login)>;

    SignInDialogRegistry() = delete;

    // Replaces any earlier factory; an empty one removes it.
    static void register_factory(Factory factory);
    // A new dialog, or null when no factory is registered.
    static std::unique_ptr<StandaloneSignInDialog> create(QWidget* parent,
                                                          StandaloneSignInDialog::OnLogin on_login);
};
