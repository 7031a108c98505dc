#pragma once

#include "ActivityTypes.h"
#include "AssistedFrame.h"
#include "Morvish.h"

#include <memory>
#include <utility>

// An activity editor with the AI-assisted frame beside it. morvish is the caller's settings
// store, shared, and becomes the editor's own morvish.
template <class Editor> class AssistedEditor : public Editor, public AssistedFrame {
public:
    void export_h5p() override { export_package(); }
    ActivityWidget* editor_widget() override { return this; }

protected:
    AssistedEditor(ActivityTypes::Kind kind, std::shared_ptr<Morvish> morvish, QWidget* parent)
        : Editor(parent)
        , AssistedFrame(this, ActivityTypes::of(kind)) {
        this->morvish = std::move(morvish);
    }
};
