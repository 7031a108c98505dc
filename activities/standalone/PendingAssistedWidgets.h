/*
 * Gives each of the nine editor classes the AssistedActivity interface through one template that
 * derives from both the editor and AssistedActivity, then gives each result the Enhanced name the
 * window's fields use. Each object records its instructions and lesson file path, refers to the
 * window's shared settings store, generates no questions and exports nothing.
 */
#pragma once

// Stand-ins for the nine AI-assisted editors until their classes arrive; removed then.

#include "AssistedActivity.h"
#include "CrosswordWidget.h"
#include "DialogCardsWidget.h"
#include "DragWordsWidget.h"
#include "FillBlanksWidget.h"
#include "FindWordsWidget.h"
#include "MarkWordsWidget.h"
#include "Morvish.h"
#include "MultipleChoiceWidget.h"
#include "SingleChoiceSetWidget.h"
#include "TrueFalseWidget.h"

template <class Editor> class PendingAssistedWidget : public Editor, public AssistedActivity {
public:
    explicit PendingAssistedWidget(Morvish& store, QWidget* parent = nullptr)
        : Editor(parent)
        , shared_morvish(store) {}

    void set_instructions(const QString& text) override { instructions = text; }
    void set_lesson_file_path(const QString& file_path) override { lesson_file_path = file_path; }
    // The data argument is ignored; the result is always an empty optional.
    std::optional<QString> generate_questions(const Json&) override { return std::nullopt; }
    void export_h5p() override {}
    // The object is its own editor widget, since it derives from the editor class.
    ActivityWidget* editor_widget() override { return this; }

    // Only a reference: the store given to the constructor must outlive the widget.
    Morvish& shared_morvish;
    QString lesson_file_path;
    QString instructions;
};

using EnhancedCrosswordWidget = PendingAssistedWidget<CrosswordWidget>;
using EnhancedDialogCardsWidget = PendingAssistedWidget<DialogCardsWidget>;
using EnhancedTrueFalseWidget = PendingAssistedWidget<TrueFalseWidget>;
using EnhancedDragWordsWidget = PendingAssistedWidget<DragWordsWidget>;
using EnhancedFillBlanksWidget = PendingAssistedWidget<FillBlanksWidget>;
using EnhancedFindWordsWidget = PendingAssistedWidget<FindWordsWidget>;
using EnhancedSingleChoiceSetWidget = PendingAssistedWidget<SingleChoiceSetWidget>;
using EnhancedMultipleChoiceWidget = PendingAssistedWidget<MultipleChoiceWidget>;
using EnhancedMarkWordsWidget = PendingAssistedWidget<MarkWordsWidget>;
