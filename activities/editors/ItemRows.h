#pragma once

#include <QFrame>
#include <QList>
#include <QVBoxLayout>

#include <type_traits>

// Keeps an editor's item rows in step with its count: new rows with their default contents are
// added at the end, surplus rows are taken from the end, and every other row keeps what the
// teacher typed or the AI wrote. Row is a record whose member frame is the row's container, or a
// pointer to a frame that is itself the row.
class ItemRows {
public:
    template <class Row, class MakeRow>
    static void resize(QList<Row>& rows, QVBoxLayout* layout, int count, MakeRow make_row) {
        while (rows.size() > count) {
            QFrame* frame = frame_of(rows.takeLast());
            layout->removeWidget(frame);
            frame->hide();
            frame->deleteLater();
        }
        while (rows.size() < count) {
            Row row = make_row(int(rows.size()) + 1);              // rows are numbered from 1
            layout->insertWidget(int(rows.size()), frame_of(row)); // before any trailing stretch
            rows.append(row);
        }
    }

private:
    template <class Row> static QFrame* frame_of(const Row& row) {
        if constexpr (std::is_pointer_v<Row>)
            return row;
        else
            return row.frame;
    }
};
