// The HTML bookmarks file that browsers export ("bookmarks.html", the Netscape bookmark file): folders
// as nested lists, each a heading followed by its list, and bookmarks as links in list items:
//
//   <DT><H3 ADD_DATE="1700000000">Work</H3>
//   <DL><p>
//     <DT><A HREF="https://a.example/" ADD_DATE="1700000000" ICON="data:...">A &amp; B</A>
//   </DL><p>
//
// Read by a small tokenizer of our own: one pass over the text, no document tree, end tags optional.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/bookmark_import.h"
#include "util/result.h"

namespace qv::store {

// Whether the text is markup rather than JSON: after a byte-order mark and white space, it begins with "<".
bool looks_like_markup(std::string_view text);

// `text` with its character references decoded: the named ones amp, lt, gt, quot, apos and nbsp (and
// the upper-case AMP, LT, GT, QUOT), and numeric ones in decimal or hexadecimal, whose ";" may be
// missing. A name the reader does not know stays as it is; a number that names no character (0, a
// surrogate, past U+10FFFF) gives U+FFFD.   "&eacute; &amp; &#xE9;&#233" -> "&eacute; & éé"
std::string decode_character_references(std::string_view text);

// The bookmarks folder headings' names and the folder paths of one file may copy at most this many
// bytes in all, so that deep folders over very many bookmarks cannot fill the memory.
inline constexpr std::size_t kMaxHtmlFolderPathBytes = 256 * 1024 * 1024;

// The http and https bookmarks of an HTML bookmarks file, in file order. A folder heading's name is a
// path segment of everything in the list that follows it (an empty name adds none); bookmarks of the
// outermost list are at the top level. "HREF" and the title are decoded; "ADD_DATE" counts seconds
// since 1970 (missing or malformed: 0); other attributes (ICON, TAGS, LAST_MODIFIED...) are ignored.
// Fails with kNotABookmarksFile when the text has neither the bookmark file's document type nor a
// list, "no bookmarks found in this file" when it holds no web bookmark, "a folder in this file is
// nested deeper than 64 folders", "this file holds {} bookmarks; at most 500000 are kept", and when
// the folder paths pass kMaxHtmlFolderPathBytes.
Result<std::vector<ImportEntry>> read_netscape_bookmarks(std::string_view text);

}  // namespace qv::store
