// The rewrite journal of a small text file rewritten in place: its format, written and
// recognised. Used by the text files' read-modify-write (text_files.cpp) only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::file_steps {

// A rewrite in place first appends a journal at the file's end, then writes the new text over
// the start and cuts the file to its length. The journal is a header line and the new text
// with '#' before each of its lines (comments, so every state of the append still reads as
// the old text):
//   #zarn3d-rewrite OLD NEW NEWHASH STRADDLEHASH BLOCKHASHES... HEADERHASH
// OLD and NEW are the sizes of the old text and the new; BLOCKHASHES are the hashes of each
// 4 KiB block of the file before the journal, STRADDLEHASH that of the block holding the new
// text's end once the new text is over it. A journal is the program's only in that frame, at
// the file's end, while every block before it is as it was or as the rewrite leaves it: a
// whole one gives the new text, a cut one (or one whose text does not check) the old. Anything
// else is the player's text. The journal starts at or after the new text's end, so writing the
// new text never touches it; when the new text is longer, a padding line of the marker fills
// the room between the old end and the journal.
constexpr std::string_view kJournalMarker = "#zarn3d-rewrite";
constexpr std::size_t kJournalBlock = 4096;
constexpr std::size_t kHashDigits = 16;
// Room for the journal's start beyond the new text (a padding line of the marker at least).
constexpr std::size_t kMarkerRoom = 64;

// The header and the commented text of a journal for a file whose first `before` bytes
// (the old text of oldSize bytes and any padding) stay before it.
std::string journalOf(std::string_view before, std::size_t oldSize, std::string_view text);

// What a file's raw bytes hold: the text as its reader takes it and, when the program's
// journal (or what a cut append left of it) is at its end, where that starts.
struct Recovered {
    std::size_t journalAt = std::string::npos;  // npos: none, the whole file is text
    bool whole = false;                         // the journal gives the new text
    std::string text;
};
Recovered recover(std::string raw);

}  // namespace platform::file_steps
