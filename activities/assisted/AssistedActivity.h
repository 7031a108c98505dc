#pragma once

#include "JsonValue.h"

#include <QString>

#include <optional>

class ActivityWidget;

// What a window needs of every AI-assisted editor, whatever its activity type: the nine classes
// EnhancedCrosswordWidget to EnhancedMarkWordsWidget implement it beside their editor.
class AssistedActivity {
public:
    virtual ~AssistedActivity() = default;

    virtual void set_instructions(const QString& instructions) = 0;
    virtual void set_lesson_file_path(const QString& file_path) = 0;
    // "success" once a generation has been started: the busy dialog is shown and the lesson is
    // being read, and a problem found in it is shown in a box later. No value on every other
    // path, after the widget has shown its own box. Throws nothing.
    virtual std::optional<QString> generate_questions(const Json& user_data) = 0;
    // Asks for a target file and writes the package; every outcome is shown in a box. Refused
    // while an answer is being written into the editor, also one that began while the file was
    // chosen.
    virtual void export_h5p() = 0;

    // The editor itself, to be placed in a layout or a stacked widget.
    virtual ActivityWidget* editor_widget() = 0;
};
