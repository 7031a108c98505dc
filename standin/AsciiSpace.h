#pragma once

// Whitespace as the C locale's isspace has it, whatever locale the process runs in.
inline bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
