#pragma once

// Shared by the editor tests: making an editor by its kind, and comparing its records.

#include "CrosswordWidget.h"
#include "DialogCardsWidget.h"
#include "DragWordsWidget.h"
#include "FillBlanksWidget.h"
#include "FindWordsWidget.h"
#include "MarkWordsWidget.h"
#include "MultipleChoiceWidget.h"
#include "SingleChoiceSetWidget.h"
#include "TrueFalseWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace editor_checks {

// kind is the name of the editor's player-text table: "crossword", "true_false", ...
inline std::unique_ptr<ActivityWidget> make_editor(const QString& kind) {
    using Make = std::function<std::unique_ptr<ActivityWidget>()>;
    static const std::map<QString, Make> makers = {
        {"crossword", [] { return std::make_unique<CrosswordWidget>(); }},
        {"dialog_cards", [] { return std::make_unique<DialogCardsWidget>(); }},
        {"true_false", [] { return std::make_unique<TrueFalseWidget>(); }},
        {"drag_words", [] { return std::make_unique<DragWordsWidget>(); }},
        {"fill_blanks", [] { return std::make_unique<FillBlanksWidget>(); }},
        {"find_words", [] { return std::make_unique<FindWordsWidget>(); }},
        {"single_choice_set", [] { return std::make_unique<SingleChoiceSetWidget>(); }},
        {"multiple_choice", [] { return std::make_unique<MultipleChoiceWidget>(); }},
        {"mark_words", [] { return std::make_unique<MarkWordsWidget>(); }},
    };
    const auto maker = makers.find(kind);
    if (maker == makers.end())
        throw std::invalid_argument("no editor of kind " + kind.toStdString());
    return maker->second();
}

// Fresh UUIDs cannot be compared: check their canonical version-4 form, collect them in ids when
// given, then mask them.
inline void mask_sub_content_ids(Json& value, QStringList* ids = nullptr) {
    static const QRegularExpression uuid(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    if (value.is_object() && value.contains("subContentId")) {
        const auto id = QString::fromStdString(value["subContentId"].get<std::string>());
        QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
        if (ids)
            ids->append(id);
        value["subContentId"] = "<uuid>";
    }
    if (value.is_structured())
        for (auto& child : value)
            mask_sub_content_ids(child, ids);
}

// The record written as the golden files are (two-space indent, UTF-8, final newline) must equal
// the file byte for byte; on a difference it is written into the temp folder for a diff.
inline void compare_with_golden(const Json& record, const QString& golden_path) {
    QFile golden(golden_path);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable("no golden file " + golden_path));
    const std::string written = record.dump(2, ' ', false) + "\n";
    if (written == golden.readAll().toStdString())
        return;
    QFile actual(QDir::temp().filePath(QFileInfo(golden_path).completeBaseName() + ".actual.json"));
    QVERIFY(actual.open(QIODevice::WriteOnly));
    actual.write(QByteArray::fromStdString(written));
    QFAIL(qPrintable("record differs from " + golden_path + ", see " + actual.fileName()));
}

inline QString text_at(const Json& record, const QString& pointer) {
    const Json& value = record.at(Json::json_pointer(pointer.toStdString()));
    return QString::fromStdString(value.get<std::string>());
}

// a and b differ at most in their texts: the same keys in the same order, the same item counts,
// the same kinds of value and the same numbers and flags.
inline void same_shape(const Json& a, const Json& b) {
    QCOMPARE(a.type(), b.type());
    QCOMPARE(a.size(), b.size());
    if (a.is_primitive() && !a.is_string())
        QCOMPARE(a.dump(), b.dump());
    if (a.is_array())
        for (size_t i = 0; i < a.size(); ++i)
            same_shape(a[i], b[i]);
    if (a.is_object())
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            QCOMPARE(ia.key(), ib.key());
            same_shape(ia.value(), ib.value());
        }
}

// The titles of the group boxes placed straight on a tab, in order.
inline QStringList group_titles(QWidget* tab) {
    QStringList titles;
    for (QGroupBox* group : tab->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        titles.append(group->title());
    return titles;
}

} // namespace editor_checks
