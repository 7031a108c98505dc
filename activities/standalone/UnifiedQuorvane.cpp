#include "UnifiedQuorvane.h"

UnifiedQuorvane::UnifiedQuorvane() {
    setWindowTitle(QStringLiteral("Quorvane"));
    setMinimumSize(900, 700);
    resize(1200, 800);
}

void UnifiedQuorvane::initialise() {
    setup_ui();
    apply_theme(morvish->is_dark_mode());
}
