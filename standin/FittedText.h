#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>

// Drafted texts cut to the length of the program's field they fill, counted in UTF-16 units as a
// field counts them. A text is cut only where the Unicode word boundaries allow, so that a script
// written without spaces is cut between its words too, and a cut shows as "…". Of a long text,
// only the part that may be kept is read: cutting costs no more than a short text does.
class FittedText {
public:
    // UTF-16 units of text, counted up to most at most.
    static qsizetype units(std::string_view text, qsizetype most);
    // text, or as much of its start as fits in longest units with "…" after it.
    static std::string start_of(std::string_view text, qsizetype longest);
    // text, or as much of its end as fits in longest units with "…" before it.
    static std::string end_of(std::string_view text, qsizetype longest);
    // before, middle and after together. When they are longer than longest units: middle whole,
    // and as much of the end of before and of the start of after as fits, each side given at
    // least half of the room the other does not need.
    static std::string around(std::string_view before, std::string_view middle,
                              std::string_view after, qsizetype longest);
};
