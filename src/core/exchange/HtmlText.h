#pragma once
// Question texts between plain text and the HTML that Moodle keeps them in.

#include <QString>

namespace kv::exchange {

// The text a browser shows for `html`, lines separated by '\n': tags
// removed (a line break for <br> and at the ends of paragraphs, list items,
// table rows and headings; scripts and styles dropped), character references
// decoded, runs of white space shown as one space and none at the ends of a
// line. "&nbsp;" is an ordinary space.
QString htmlToText(const QString &html);

// HTML that shows `text` as it is: special characters escaped, a <br> for
// each line break, spaces that HTML would fold written as "&nbsp;", tabs as
// "&#9;". htmlToText gives the text back.
QString textToHtml(const QString &text);

} // namespace kv::exchange
