#include "UnifiedQuorvane.h"

UnifiedQuorvane::UnifiedQuorvane() {
    setWindowTitle(QStringLiteral("Quorvane"));
    // Small enough for an 800 x 600 screen, where everything still shows whole.
    setMinimumSize(800, 600);
    resize(1200, 800);
}

void UnifiedQuorvane::initialise() {
    setup_ui();
    apply_theme(morvish->is_dark_mode());
}
