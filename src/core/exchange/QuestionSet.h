#pragma once
// Questions as other programs exchange them (Moodle XML, GIFT): categories of
// questions with their texts. Each group of the base is one category, each
// category read from a file one new group.

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::basefile {
struct BaseData;
}
namespace kv::store {
class Table;
}

namespace kv::exchange {

struct ExchangeQuestion
{
    QString name; // the title other programs list the question by
    QString text; // the full text, lines separated by '\n'
};

struct ExchangeCategory
{
    QString name;
    std::vector<ExchangeQuestion> questions;
};

struct QuestionSet
{
    std::vector<ExchangeCategory> categories;
    // Questions a file held but that were left out, each as "«name»,
    // строка N" with the reason.
    QStringList skipped;

    int questionCount() const;
};

// Throws std::runtime_error with "Ошибка в файле <format> <fileName>,
// строка <line>: <why>".
[[noreturn]] void refuseFile(const QString &format, const QString &fileName, qint64 line,
                             const QString &why);

// The longest text a file may give one question (and the longest tag, text or
// comment of a Moodle XML file), in characters: far beyond any question, and
// small enough that a file which holds a longer one is refused before it
// fills the memory.
inline constexpr qsizetype kMaxExchangeText = qsizetype(16) << 20;

// The base as categories: every group of the groups table and every group a
// question names, by number; named by its group name, "Группа N" when that
// is blank. Questions in order of their running number, each named by its
// number and first words.
QuestionSet questionsOfBase(const kv::basefile::BaseData &base);

// The name a question is exported under: "12. First words of its text".
QString questionName(long long number, const QString &text);

// The characters of the set's names and texts that Windows-1251 cannot hold,
// each once; empty when all convert.
QString unconvertibleCharacters(const QuestionSet &set);

struct ExchangeImportResult
{
    int questions = 0;
    int groups = 0;
};

// Appends each category as a new group (numbered after every group the
// groups and questions tables use, named after the category) and its
// questions after the last question (running numbers on from it, the full
// text as given with CR LF line breaks, the one-line text made from it).
// Characters Windows-1251 cannot hold become '?'. All or nothing: on a store
// error the records stored so far are removed again and the error is thrown.
// A set that would pass base::kMaxQuestions is refused before the first record.
ExchangeImportResult addToBase(kv::store::Table &groups, kv::store::Table &questions,
                               const QuestionSet &set);

// The same into the tables of the working folder `folder`.
ExchangeImportResult addToBaseInFolder(const QString &folder, const QuestionSet &set);

} // namespace kv::exchange
