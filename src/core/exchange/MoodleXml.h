#pragma once
// Moodle XML: the question exchange format of the Moodle learning system
// (a <quiz> of <question> elements, categories given by questions of type
// "category" before the questions they hold).

#include "QuestionSet.h"

#include <QByteArray>

namespace kv::exchange {

// Every category as a category question ("$course$/top/<name>") followed by
// its questions as essay questions whose text is HTML (line breaks as
// <br>). UTF-8.
QByteArray writeMoodleXml(const QuestionSet &set);

// The question texts of a Moodle XML file, of every question type: HTML
// turned into text, answers and feedback left out. Each category (the last
// part of its path) is one category of the set; questions before any
// category make one category with an empty name. Questions whose text is
// empty, and random questions, are skipped and listed. Throws
// std::runtime_error with a Russian message naming `fileName` and the line
// when the file is no Moodle XML.
QuestionSet readMoodleXml(const QByteArray &bytes, const QString &fileName);

// The last part of a category path: "$course$/top/Алгебра" gives "Алгебра"
// ("//" stands for a "/" inside a name). Empty for the top of a context.
QString categoryName(const QString &path);
// The path a category name is written under.
QString categoryPath(const QString &name);

} // namespace kv::exchange
