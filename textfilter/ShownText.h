#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <exception>
#include <string_view>

// How much text a place in a window shows: at most units UTF-16 units in at most lines lines.
struct TextRoom {
    qsizetype units;
    int lines;
};

// Text from outside (a server, the AI, a file, the keychain) as a widget may show it: cut to the
// room of the place that shows it, keeping its start, so that the reason a message gives stays
// readable, with "…" where it was cut. A widget lays out all the text it is given, and a run
// without break points costs it time that grows faster than the run's length, so the length is
// bounded: nothing is inserted. Each cut reads only as much of the text as it keeps, so a text of
// any length costs no more than its room.
class ShownText {
public:
    ShownText() = delete;

    // A label or a status line: the first line, as much as a window's width shows.
    static constexpr TextRoom line{200, 1};
    // A message box: a reason with an excerpt of what it quotes, on a box that fits a screen.
    static constexpr TextRoom box{1'500, 20};
    // A read-only text area, which scrolls: a reply as long as a page or two.
    static constexpr TextRoom area{6'000, 200};

    static QString cut(QStringView text, TextRoom room) {
        const qsizetype end = end_in(text, room);
        if (end == text.size())
            return text.toString();
        return text.first(end).toString() + ellipsis;
    }

    // The same of UTF-8 text, of which only the start that can be kept is decoded. A kept unit
    // takes at most three bytes (a pair of units four), so units + 1 are always decoded from the
    // bytes read when the text goes on past them, and the cut is marked.
    static QString cut(std::string_view utf8, TextRoom room) {
        const std::size_t read = std::min(utf8.size(), std::size_t(room.units + 2) * 3);
        return cut(QString::fromUtf8(utf8.data(), qsizetype(read)), room);
    }

    // The text of a failure, which may quote what came from outside whole.
    static QString of(const std::exception& failure, TextRoom room = box) {
        return cut(std::string_view(failure.what()), room);
    }

private:
    static constexpr QChar ellipsis = QChar(0x2026);

    static bool is_line_break(QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    }

    // Where the kept start of text ends: before the break that ends its last line, or at its
    // room's last unit, never between the two units of a pair.
    static qsizetype end_in(QStringView text, TextRoom room) {
        int breaks = 0;
        const qsizetype most = std::min(text.size(), room.units + 1);
        for (qsizetype at = 0; at < most; ++at) {
            const bool second_half = text[at] == u'\n' && at > 0 && text[at - 1] == u'\r';
            if (is_line_break(text[at]) && !second_half && ++breaks == room.lines)
                return at;
        }
        if (text.size() <= room.units)
            return text.size();
        return text[room.units - 1].isHighSurrogate() ? room.units - 1 : room.units;
    }
};
