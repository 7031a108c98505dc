#include "BackendAddress.h"
#include "SecureLoginDialog.h"
#include "SignInDialogRegistry.h"

#include <memory>
#include <utility>

namespace {

// The sign-in dialog as the standalone window of the activities library uses it.
class StandaloneLoginDialogAdapter : public StandaloneSignInDialog {
public:
    StandaloneLoginDialogAdapter(QWidget* parent, OnLogin on_login)
        : dialog_(BackendAddress::base(), parent) {
        QObject::connect(&dialog_, &SecureLoginDialog::login_successful, &dialog_,
                         std::move(on_login));
    }

    int run() override { return dialog_.exec(); }

private:
    SecureLoginDialog dialog_;
};

// Registers the dialog while this library loads and withdraws it before the library goes.
// The dialog always talks to the program's own account backend.
struct StandaloneSignInRegistration {
    StandaloneSignInRegistration() {
        SignInDialogRegistry::register_factory(
            [](QWidget* parent, StandaloneSignInDialog::OnLogin on_login) {
                return std::make_unique<StandaloneLoginDialogAdapter>(parent, std::move(on_login));
            });
    }
    ~StandaloneSignInRegistration() { SignInDialogRegistry::register_factory({}); }
};

const StandaloneSignInRegistration standalone_sign_in_registration;

} // namespace
