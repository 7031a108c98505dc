#pragma once

#include "Morvish.h"

#include <QMainWindow>
#include <QString>

#include <memory>

// The older self-contained generator window, which nothing in the program opens.
//
// Construction has two phases: a virtual call from this constructor would not reach a derived
// window's setup_ui, so the derived class's factory calls initialise() right after construction.
class UnifiedQuorvane : public QMainWindow {
    Q_OBJECT

public:
    // The window's settings store, shared with every editor of the window.
    const std::shared_ptr<Morvish> morvish = std::make_shared<Morvish>();

protected:
    UnifiedQuorvane();

    // The second phase: builds the content, then applies the stored theme. Call it once.
    void initialise();

    virtual void setup_ui() {}
    virtual void apply_theme(bool dark_mode) = 0;
};
