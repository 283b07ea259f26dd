// Moodle XML and GIFT: reading real-shaped files, refusing broken ones, and
// the way there and back through the base.
#include "core/base/BaseTables.h"
#include "core/basefile/BaseTransfer.h"
#include "core/exchange/GiftFormat.h"
#include "core/exchange/HtmlText.h"
#include "core/exchange/MoodleXml.h"
#include "core/exchange/QuestionSet.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::exchange;

namespace {

// Reads a fixture from the exchange folder under KV_TEST_DATA_DIR. A failed open is a non-fatal
// failure that names the file, so the calling test goes on with whatever readAll returns and fails
// on its own checks.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(KV_TEST_DATA_DIR "/exchange/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// "category: text | text" per category.
std::vector<std::string> outline(const QuestionSet &set)
{
    std::vector<std::string> out;
    for (const ExchangeCategory &c : set.categories) {
        QStringList texts;
        for (const ExchangeQuestion &q : c.questions)
            texts.append(q.text);
        // A question outside any category has an empty category name, so its line starts with ":
        // ", which is how the tests recognise top-level questions.
        out.push_back(
            (c.name + QStringLiteral(": ") + texts.join(QStringLiteral(" | "))).toStdString());
    }
    return out;
}

// Returns the message of a std::runtime_error thrown by `read`. Any other exception type passes
// through to the test. "not refused" never contains the substrings the tests look for, so a file
// that is read without error fails those checks.
std::string refusal(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "not refused";
}

// Runs `read` in a child process that may take at most `extra` bytes of
// address space beyond what it starts with: "read", "refused", "out of
// memory" or how it ended. Under AddressSanitizer, which reserves its own
// memory, the limit is left out.
std::string withinMemory(qint64 extra, const std::function<void()> &read)
{
    // The first field of /proc/self/statm is the whole program size in pages. If the file cannot
    // be opened or parsed, pages stays 0 and the child exits with 4, which the parent reports as
    // "exit 4".
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const pid_t child = ::fork();
    if (child == 0) {
#if defined(__SANITIZE_ADDRESS__)
        (void)extra;
#else
        // The limit is the current size plus `extra`. For example, 10000 pages of 4096 bytes plus
        // 150 MiB allows about 40 MB + 150 MB of address space. Both the soft and the hard limit
        // are set, so the child cannot raise them again.
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(extra);
        struct rlimit as = {limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &as) != 0)
            ::_exit(4);
#endif
        // Exit codes are 0 for a normal return, 1 for a refusal and 3 for bad_alloc. _exit skips
        // atexit handlers and static destructors, so the test framework state copied from the
        // parent is not torn down in the child.
        try {
            read();
        } catch (const std::bad_alloc &) {
            ::_exit(3);
        } catch (const std::runtime_error &) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any other exception reaches std::terminate and ends the child by a signal, as a crash such
    // as a stack overflow would. Such endings are reported with the signal number, not as a
    // result.
    if (!WIFEXITED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case 0:
        return "read";
    case 1:
        return "refused";
    case 3:
        return "out of memory";
    }
    // Covers exit code 4, which means the memory limit could not be set, and any other unexpected
    // code.
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// A Moodle XML file of one essay question with the HTML text `html`.
QByteArray moodleQuestion(const QByteArray &html, const QByteArray &attributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<question type=\"essay\"" +
           attributes + ">\n<questiontext format=\"html\"><text>" + html +
           "</text></questiontext>\n</question>\n</quiz>\n";
}

} // namespace

TEST(MoodleXml, ReadsNestedCategoriesHtmlAndCdataAndSkipsEmptyQuestions)
{
    const QuestionSet set = readMoodleXml(fixture("moodle-nested.xml"), QStringLiteral("q.xml"));
    // The question before any category goes into the unnamed category. HTML entities and CDATA
    // come back as plain characters, and tags become line breaks.
    EXPECT_EQ(outline(set),
              (std::vector<std::string>{
                  ": Вопрос верхней категории",
                  "Алгебра: Сколько корней у уравнения x² = 4?\nВыберите один ответ & объясните. | "
                  "a < b  и  c",
                  "Геометрия и/или тригонометрия: Сформулируйте теорему Пифагора.\nПриведите "
                  "пример. | Строка один\nСтрока два"}));
    // Two questions are skipped: the empty one named «Пустой», whose entry starts with its name
    // and line, and the random-question type, which is named in its entry.
    ASSERT_EQ(set.skipped.size(), 2);
    EXPECT_TRUE(set.skipped[0].startsWith(QStringLiteral("«Пустой», строка ")));
    EXPECT_TRUE(set.skipped[1].contains(QStringLiteral("случайный вопрос")));
}

TEST(Gift, ReadsCategoriesTitlesEscapesCommentsAndFormats)
{
    const QuestionSet set = readGift(fixture("sample.gift"), QStringLiteral("q.gift"));
    EXPECT_EQ(outline(set),
              (std::vector<std::string>{
                  "История/Обществознание: В каком году основан Санкт-Петербург? | Столица "
                  "России — Москва? | Кто написал «Войну и мир»?",
                  "Литература: Опишите героя\nв двух абзацах: кратко. | Москва основана в _____ "
                  "году. | Равенство 2 = 2, фигурные {скобки}, решётка # и тильда ~, обратная "
                  "косая \\."}));
    // A ::title:: becomes the question name, and the text starts after it.
    EXPECT_EQ(set.categories[1].questions[0].name, QStringLiteral("Эссе: тема"));
    ASSERT_EQ(set.skipped.size(), 1);
    EXPECT_TRUE(set.skipped[0].startsWith(QStringLiteral("«Пустой», строка 17")))
        << set.skipped[0].toStdString();
}

// An escaped "\n" breaks the line in Moodle's own format and is white space
// in HTML, where the tags give the lines.
// Descriptions are notes, not questions, and a category that only holds
// others makes no group.
TEST(MoodleXml, DescriptionsAndCategoriesWithoutQuestionsAreLeftOut)
{
    // Both category declarations come before any question. Only the one that the essay falls under
    // yields a group, and the description does not count as a question.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
        "<question type=\"category\"><category><text>$course$/top/Физика</text></category>"
        "</question>\n"
        "<question type=\"category\"><category><text>$course$/top/Физика/Механика</text>"
        "</category></question>\n"
        "<question type=\"description\"><name><text>Инструкция</text></name>"
        "<questiontext format=\"html\"><text>Прочтите вопросы.</text></questiontext>"
        "</question>\n"
        "<question type=\"essay\"><name><text>Q</text></name>"
        "<questiontext format=\"html\"><text>Что такое сила?</text></questiontext>"
        "</question>\n</quiz>\n";
    const QuestionSet set = readMoodleXml(xml, QStringLiteral("d.xml"));
    ASSERT_EQ(set.categories.size(), 1u);
    EXPECT_EQ(set.categories[0].questions.size(), 1u);
    EXPECT_EQ(set.categories[0].questions[0].text, QStringLiteral("Что такое сила?"));
    ASSERT_EQ(set.skipped.size(), 1);
    EXPECT_TRUE(set.skipped[0].startsWith(QStringLiteral("«Инструкция», строка ")))
        << set.skipped[0].toStdString();
    // The skipped entry gives the description's name and line and calls it a description
    // ("описание").
    EXPECT_TRUE(set.skipped[0].contains(QStringLiteral("описание")))
        << set.skipped[0].toStdString();
}

TEST(Gift, EscapedLineBreaksByFormat)
{
    // Each case pairs one GIFT question with its expected text. With [moodle] or no format an
    // escaped \n is a line break. With [html] it is only white space, and the <p> tags make the
    // lines.
    const struct
    {
        const char *gift;
        const char *text;
    } cases[] = {
        {"[moodle]Первая\\nвторая{}\n", "Первая\nвторая"},
        {"Первая\\nвторая{}\n", "Первая\nвторая"},
        {"[html]<p>Первая</p>\\n<p>вторая</p>{}\n", "Первая\nвторая"},
        {"[html]Одна\\nстрока{}\n", "Одна строка"},
    };
    for (const auto &c : cases) {
        const QuestionSet set = readGift(c.gift, QStringLiteral("q.gift"));
        ASSERT_EQ(set.questionCount(), 1) << c.gift;
        EXPECT_EQ(set.categories[0].questions[0].text, QString::fromUtf8(c.text)) << c.gift;
    }
}

TEST(Exchange, BrokenFilesAreRefusedWithTheLine)
{
    // A refusal names the file and the line, and is written in Russian, not in the XML parser's
    // own words.
    std::string why =
        refusal([] { readMoodleXml(fixture("broken.xml"), QStringLiteral("b.xml")); });
    EXPECT_NE(why.find("b.xml"), std::string::npos) << why;
    EXPECT_NE(why.find("строка 6"), std::string::npos) << why;
    // Said in Russian, not in the XML reader's English.
    EXPECT_NE(why.find("разметка XML нарушена"), std::string::npos) << why;
    // Input that ends inside an open element is refused as text that breaks off in the middle of
    // markup.
    why =
        refusal([] { readMoodleXml("<quiz><question type=\"essay\">", QStringLiteral("e.xml")); });
    EXPECT_NE(why.find("текст обрывается посреди разметки"), std::string::npos) << why;
    // Well-formed XML without a <quiz> root is refused, and the message names the expected <quiz>
    // element.
    why = refusal([] { readMoodleXml("<html><body/></html>", QStringLiteral("p.xml")); });
    EXPECT_NE(why.find("<quiz>"), std::string::npos) << why;
    why = refusal([] { readGift(fixture("broken.gift"), QStringLiteral("b.gift")); });
    EXPECT_NE(why.find("b.gift, строка 3"), std::string::npos) << why;
    why = refusal([] { readGift("::a::text}", QStringLiteral("c.gift")); });
    EXPECT_NE(why.find("строка 1"), std::string::npos) << why;
}

TEST(Exchange, HtmlTextKeepsWhatTheTextShows)
{
    const std::vector<QString> texts = {
        QStringLiteral("a < b & c > d \"q\""),
        QStringLiteral("two  spaces,\ttab, trailing "),
        QStringLiteral("  leading\n\nempty line before"),
        QStringLiteral("¶ and € stay"),
    };
    // textToHtml followed by htmlToText must give back the exact text: markup characters, double
    // spaces, tabs, leading and trailing spaces, empty lines and non-ASCII characters.
    for (const QString &text : texts)
        EXPECT_EQ(htmlToText(textToHtml(text)), text) << text.toStdString();
    // Block tags and <br/> give line breaks and script content is dropped. Hex and decimal
    // references decode (&#x41; → A, &#66; → B). An unknown entity is kept as written.
    EXPECT_EQ(htmlToText(QStringLiteral("<div>a<br/>b</div><script>x()</script><ul><li>c</li>"
                                        "<li>d&#x41;&#66;&unknown;</li></ul>")),
              QStringLiteral("a\nb\nc\ndAB&unknown;"));
}

TEST(Exchange, WrittenFilesFollowTheFormats)
{
    QuestionSet set;
    set.categories.push_back(
        {QStringLiteral("Алгебра/логика"),
         {{QStringLiteral("1. Знаки"), QStringLiteral("a = b {c} ~d #e: f\\\nвторая строка")}}});
    const QString gift = QString::fromUtf8(writeGift(set));
    EXPECT_EQ(gift, QStringLiteral("$CATEGORY: $course$/top/Алгебра//логика\n\n"
                                   "::1. Знаки::[plain]a \\= b \\{c\\} \\~d \\#e\\: f\\\\\\nвторая "
                                   "строка{}\n\n"));
    const QString xml = QString::fromUtf8(writeMoodleXml(set));
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<question type=\"category\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<text>$course$/top/Алгебра//логика</text>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<question type=\"essay\">")));
    // The text goes into CDATA, so markup characters stay unescaped there. The line break becomes
    // <br>, and the backslash is kept as it is.
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<text><![CDATA[a = b {c} ~d #e: f\\<br>вторая строка]]></text>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<responseformat>editor</responseformat>")));
    // Control characters a pasted text may hold are left out: the file stays XML.
    QuestionSet control;
    control.categories.push_back(
        {QStringLiteral("Г\x01"),
         {{QStringLiteral("1.\x0b"),
           QStringLiteral("a") + QChar(0x0b) + QStringLiteral("b") + QChar(0x1f)}}});
    // Writing and reading again shows that \x01, \x0b and \x1f were dropped on writing, in the
    // category name and in the text alike.
    const QuestionSet read = readMoodleXml(writeMoodleXml(control), QStringLiteral("c"));
    EXPECT_EQ(outline(read), std::vector<std::string>{"Г: ab"});
    // The name is the number, a dot and the start of the text. A long text is cut at a word
    // boundary and ends with "…".
    EXPECT_EQ(questionName(12, QStringLiteral("Один два три четыре пять шесть семь восемь девять")),
              QStringLiteral("12. Один два три четыре пять шесть семь восемь…"));
}

// Export, then import into an empty base: the same groups, names and texts.
TEST(Exchange, RoundTripThroughTheBase)
{
    QTemporaryDir from, to;
    // Two fresh bases with empty tables: `from` is filled by hand and exported, and `to` receives
    // the import.
    kv::base::createMissingBaseTables(from.path());
    kv::base::createMissingBaseTables(to.path());
    {
        kv::store::Table groups, questions;
        groups.setFileName(kv::base::tablePath(from.path(), kv::base::kGroupsFile));
        questions.setFileName(kv::base::tablePath(from.path(), kv::base::kQuestionsFile));
        groups.open();
        questions.open();
        // The tables hold CP1251 bytes, so every text is converted before it is stored.
        const auto cp = [](const char *utf8) {
            return kv::text::toCp1251(QString::fromUtf8(utf8));
        };
        // There are rows for groups 1 and 3 only. The question of group 2 has no group row, so its
        // group is exported as "Группа 2".
        for (auto [n, name] :
             {std::pair{1, "Алгебра: {основы}"}, std::pair{3, "Геометрия/стерео"}}) {
            groups.append();
            groups.setIntegerField("NGRUPPY", n);
            groups.setTextField("NAMEGRUPPA", cp(name));
            groups.post();
        }
        // Each row is (NPOR, group, text). The rows are deliberately out of NPOR order, and the
        // multi-line texts use \r\n.
        const std::vector<std::tuple<int, int, const char *>> rows = {
            {2, 3, "Объём шара"},
            {1, 1, "Что такое x² < y?\r\nОтвет & пояснение: {a} ~ b = c # d\\e"},
            {3, 1, "Две  строки\r\n\r\nпосле пустой\tи табуляция"},
            {4, 2, "Вопрос группы без названия"},
        };
        for (const auto &[npor, group, text] : rows) {
            questions.append();
            questions.setIntegerField("NPOR", npor);
            questions.setIntegerField("NGRUPPY", group);
            questions.setTextField("VOPRMEMO", cp(text));
            questions.post();
        }
    }
    kv::basefile::BaseData base;
    QString error;
    ASSERT_TRUE(kv::basefile::collectBaseData(from.path(), base, &error)) << error.toStdString();
    const QuestionSet exported = questionsOfBase(base);
    // Groups come out by number and questions by NPOR within a group. "²" has no CP1251 code and
    // comes back as "?". \r\n becomes \n, while double spaces and tabs stay.
    const std::vector<std::string> expected = {
        "Алгебра: {основы}: Что такое x? < y?\nОтвет & пояснение: {a} ~ b = c # d\\e | Две  "
        "строки\n\nпосле пустой\tи табуляция",
        "Группа 2: Вопрос группы без названия", "Геометрия/стерео: Объём шара"};
    EXPECT_EQ(outline(exported), expected);

    // Both formats must give back the same outline with nothing skipped, including the braces,
    // slashes and GIFT special characters.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "Moodle XML" : "GIFT");
        const QuestionSet back = xml ? readMoodleXml(writeMoodleXml(exported), QStringLiteral("x"))
                                     : readGift(writeGift(exported), QStringLiteral("x"));
        EXPECT_EQ(outline(back), expected);
        EXPECT_TRUE(back.skipped.isEmpty());
    }

    // Into a base with a question of group 7 and a group 2: new groups 8, 9, 10.
    kv::store::Table groups, questions;
    groups.setFileName(kv::base::tablePath(to.path(), kv::base::kGroupsFile));
    questions.setFileName(kv::base::tablePath(to.path(), kv::base::kQuestionsFile));
    groups.open();
    questions.open();
    groups.append();
    groups.setIntegerField("NGRUPPY", 2);
    groups.post();
    questions.append();
    questions.setIntegerField("NPOR", 5);
    questions.setIntegerField("NGRUPPY", 7);
    questions.post();
    // New group numbers start above the highest number seen in either table. That is max(group 2,
    // question group 7) + 1 = 8, so the three groups get 8, 9 and 10 in export order.
    const auto result = addToBase(groups, questions, readGift(writeGift(exported), "x"));
    EXPECT_EQ(result.questions, 4);
    EXPECT_EQ(result.groups, 3);
    groups.last();
    EXPECT_EQ(groups.integerField("NGRUPPY"), 10);
    EXPECT_EQ(kv::text::fromCp1251(groups.textField("NAMEGRUPPA")),
              QStringLiteral("Геометрия/стерео"));
    // The first record is the existing NPOR 5. The next one is the first imported question,
    // numbered 5 + 1 = 6 and placed in the first new group, 8.
    questions.first();
    questions.next();
    EXPECT_EQ(questions.integerField("NPOR"), 6);
    EXPECT_EQ(questions.integerField("NGRUPPY"), 8);
    // VOPROS holds the text on one line, with the line break as a space. VOPRMEMO keeps the full
    // text with \r\n.
    EXPECT_EQ(kv::text::fromCp1251(questions.textField("VOPROS")),
              QStringLiteral("Что такое x? < y? Ответ & пояснение: {a} ~ b = c # d\\e"));
    EXPECT_EQ(kv::text::fromCp1251(questions.textField("VOPRMEMO")),
              QStringLiteral("Что такое x? < y?\r\nОтвет & пояснение: {a} ~ b = c # d\\e"));
}

TEST(Exchange, AnImportThatCannotBeStoredWholeStoresNothing)
{
    QTemporaryDir dir;
    kv::base::createMissingBaseTables(dir.path());
    // Reads a table file whole, or gives an empty array if it cannot be opened.
    const auto bytes = [&](const char *file) {
        QFile f(QString::fromStdString(kv::base::tablePath(dir.path(), file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto memo = [&](const char *file) {
        const std::string p = kv::base::tablePath(dir.path(), file);
        // Reads the companion file whose name is the table path with its last character replaced
        // by 'T'.
        QFile f(QString::fromStdString(p.substr(0, p.size() - 1) + "T"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QuestionSet set;
    // 3 categories of 40 questions of 2000 characters each is 240,000 characters of text. That is
    // well past the 100 KiB file-size limit set below, so writing fails partway through the
    // questions.
    for (int c = 0; c < 3; ++c) {
        ExchangeCategory category;
        category.name = QStringLiteral("Раздел %1").arg(c);
        for (int q = 0; q < 40; ++q)
            category.questions.push_back({QString(), QString(2000, QLatin1Char('x'))});
        set.categories.push_back(category);
    }
    kv::store::Table groups, questions;
    groups.setFileName(kv::base::tablePath(dir.path(), kv::base::kGroupsFile));
    questions.setFileName(kv::base::tablePath(dir.path(), kv::base::kQuestionsFile));
    groups.open();
    questions.open();
    const QByteArray groupsBefore = bytes(kv::base::kGroupsFile);
    const QByteArray questionsBefore = bytes(kv::base::kQuestionsFile);
    const QByteArray memoBefore = memo(kv::base::kQuestionsFile);

    // The disk fills up (a file-size limit) midway through the questions.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string error;
    try {
        addToBase(groups, questions, set);
    } catch (const std::exception &e) {
        error = e.what();
    }
    // The limit and the handler are restored before any check, so later file writes in this
    // process are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // The error must say that nothing was loaded ("Ничего не загружено").
    EXPECT_NE(error.find("Ничего не загружено"), std::string::npos) << error;
    // The tables are closed before their files are compared, so the files are checked in their
    // final state.
    groups.close();
    questions.close();
    // All three files must be byte-for-byte as they were before the import.
    EXPECT_EQ(bytes(kv::base::kGroupsFile), groupsBefore);
    EXPECT_EQ(bytes(kv::base::kQuestionsFile), questionsBefore);
    EXPECT_EQ(memo(kv::base::kQuestionsFile), memoBefore);
}

// Elements nested deep inside a question text are read level by level: a few
// hundred levels are read, deeper files are refused with the line, and
// neither crashes however deep the file goes.
TEST(MoodleXml, DeepNestingIsReadWithoutRecursionAndRefusedBeyondTheLimit)
{
    const auto nested = [](int depth) {
        // Depth d gives d opening <b> tags, an "x" and d closing tags.
        return QByteArray("<b>").repeated(depth) + "x" + QByteArray("</b>").repeated(depth);
    };
    // A depth of 400 is read, and the tags leave only the text.
    const QuestionSet set = readMoodleXml(moodleQuestion(nested(400)), QStringLiteral("d.xml"));
    EXPECT_EQ(outline(set), std::vector<std::string>{": x"});
    for (const int depth : {600, 70000}) {
        const std::string why =
            refusal([&] { readMoodleXml(moodleQuestion(nested(depth)), QStringLiteral("d.xml")); });
        EXPECT_NE(why.find("Moodle XML d.xml, строка 4: элементы вложены глубже 500 уровней"),
                  std::string::npos)
            << why;
    }
    // Outside the questions too, and in the HTML of a text.
    EXPECT_NE(refusal([&] {
                  // The same limit holds for elements directly under <quiz>.
                  readMoodleXml("<quiz>" + nested(70000) + "</quiz>", QStringLiteral("d.xml"));
              }).find("глубже 500"),
              std::string::npos);
    // htmlToText itself takes 70000 levels and keeps only the text.
    EXPECT_EQ(htmlToText(QString::fromLatin1(nested(70000))), QStringLiteral("x"));
}

// What a file may not hold is refused, saying why, before it fills the
// memory: a tag or a text longer than any question, entities of the file's
// own (each use may give thousands of characters).
TEST(Exchange, OversizedValuesAndEntitiesAreRefused)
{
    // One byte past kMaxExchangeText, which the messages call 16 MB.
    const QByteArray huge(kMaxExchangeText + 1, 'a');
    struct Case
    {
        const char *what;
        std::function<void()> read;
        const char *why;
    };
    const std::vector<Case> cases = {
        {"an attribute",
         [&] { readMoodleXml(moodleQuestion("text", " x=\"" + huge + "\""), "a.xml"); },
         "a.xml, строка 3: тег, атрибут, текст или комментарий длиннее 16 МБ"},
        {"entities",
         [] {
             readMoodleXml("<!DOCTYPE quiz [<!ENTITY e \"xxxxxxxx\">]>\n<quiz><question "
                           "type=\"essay\"><questiontext><text>&e;&e;</text></questiontext>"
                           "</question></quiz>",
                           "e.xml");
         },
         "e.xml, строка 1: файл объявляет свои сущности (<!ENTITY>)"},
        {"a GIFT question", [&] { readGift("::Q::\n" + huge + "{}\n", "q.gift"); },
         "q.gift, строка 1: вопрос длиннее 16 МБ"},
    };
    for (const Case &c : cases) {
        const std::string why = refusal(c.read);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    // What is not kept may be long: a comment line of GIFT is passed over.
    const QuestionSet set = readGift("// " + huge + "\nВопрос{}\n", "c.gift");
    EXPECT_EQ(outline(set), std::vector<std::string>{": Вопрос"});
}

// A GIFT file of 20 MB of empty lines, or of comments, is read within a
// small bound of memory: it is walked line by line, never held as lines.
TEST(Gift, ManyLinesAreReadWithinBoundedMemory)
{
    // 20 MiB of newlines. The comments file is 5 Mi lines of 4 bytes each, so also 20 MiB.
    const QByteArray empty(20 << 20, '\n');
    const QByteArray comments = QByteArray("//\r\n").repeated(5 << 20);
    for (const QByteArray *file : {&empty, &comments})
        EXPECT_EQ(withinMemory(qint64(150) << 20,
                               [&] {
                                   // A file that yields questions is turned into a refusal, so
                                   // only an empty result reports "read".
                                   if (readGift(*file, "m.gift").questionCount() != 0)
                                       throw std::runtime_error("questions");
                               }),
                  "read");
}

// A text of many '&' without ';' or '<' without '>' is read in one pass and
// shown as it is.
TEST(Exchange, HtmlTextOfManyUnclosedReferencesAndTags)
{
    // Every text below is 200,000 characters: n single characters, n/2 pairs or n/4 four-character
    // pieces. None of them has a closing ';' or '>', so each must come back unchanged.
    const qsizetype n = 200000;
    for (const QString &text :
         {QString(n, u'&'), QString(n, u'<'), QStringLiteral("<a").repeated(n / 2),
          QStringLiteral("&amp").repeated(n / 4), QStringLiteral("&#").repeated(n / 2)})
        EXPECT_EQ(htmlToText(text), text) << text.left(8).toStdString();
    // Complete "&amp;" references each decode to "&".
    EXPECT_EQ(htmlToText(QStringLiteral("&amp;").repeated(n)), QString(n, u'&'));
    // Everything up to the first '>' is one tag, so the whole "<a<a…>" run is dropped and only "z"
    // remains.
    EXPECT_EQ(htmlToText(QStringLiteral("<a").repeated(n / 2) + u'>' + u'z'), QStringLiteral("z"));
    // Each <br> gives a line break. The last "a" has nothing after it, so the expected text drops
    // the final break.
    EXPECT_EQ(htmlToText(QStringLiteral("a<br>").repeated(n)),
              QStringLiteral("a\n").repeated(n).chopped(1));
}

// Unmatched braces of GIFT are named as they are, on the line where the
// brace stands.
TEST(Gift, UnmatchedBracesAreNamedOnTheirLine)
{
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {"// c\n::Q::first\nsecond {=answer\nthird\n", "b.gift, строка 3: «{» без «}»"},
        {"::a\n::text}", "b.gift, строка 2: «}» без «{»"},
        {"x\n\ny\n// c\nz } {=a}\n", "b.gift, строка 5: «}» без «{»"},
        {"$CATEGORY: A\nq {\n", "b.gift, строка 2: «{» без «}»"},
    };
    for (const auto &[file, expected] : cases) {
        const std::string why = refusal([&] { readGift(file, QStringLiteral("b.gift")); });
        EXPECT_NE(why.find(expected), std::string::npos) << why;
    }
}
