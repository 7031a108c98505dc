#include "UnifiedQuorvane.h"

UnifiedQuorvane::UnifiedQuorvane() {
    setWindowTitle(QStringLiteral("Quorvane"));
    setMinimumSize(900, 700);
    resize(1200, 800);
}

UnifiedQuorvane::~UnifiedQuorvane() {
    // The editors hold morvish by reference, and Qt would delete them only after it is gone.
    delete takeCentralWidget();
}

void UnifiedQuorvane::initialise() {
    setup_ui();
    apply_theme(morvish.is_dark_mode());
}
