#include "SignInDialogRegistry.h"

#include <utility>

namespace {

// Function-local, so a registration from another library's static initialiser finds it built.
SignInDialogRegistry::Factory& registered_sign_in_factory() {
    static SignInDialogRegistry::Factory factory;
    return factory;
}

} // namespace

void SignInDialogRegistry::register_factory(Factory factory) {
    registered_sign_in_factory() = std::move(factory);
}

std::unique_ptr<StandaloneSignInDialog>
SignInDialogRegistry::create(QWidget* parent, StandaloneSignInDialog::OnLogin on_login) {
    const Factory& factory = registered_sign_in_factory();
    if (!factory)
        return nullptr;
    return factory(parent, std::move(on_login));
}
