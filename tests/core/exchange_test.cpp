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
#include <stdexcept>

#include <sys/resource.h>

using namespace kv::exchange;

namespace {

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
        out.push_back(
            (c.name + QStringLiteral(": ") + texts.join(QStringLiteral(" | "))).toStdString());
    }
    return out;
}

std::string refusal(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "not refused";
}

} // namespace

TEST(MoodleXml, ReadsNestedCategoriesHtmlAndCdataAndSkipsEmptyQuestions)
{
    const QuestionSet set = readMoodleXml(fixture("moodle-nested.xml"), QStringLiteral("q.xml"));
    EXPECT_EQ(outline(set),
              (std::vector<std::string>{
                  ": Вопрос верхней категории",
                  "Алгебра: Сколько корней у уравнения x² = 4?\nВыберите один ответ & объясните. | "
                  "a < b  и  c",
                  "Геометрия и/или тригонометрия: Сформулируйте теорему Пифагора.\nПриведите "
                  "пример. | Строка один\nСтрока два"}));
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
    EXPECT_EQ(set.categories[1].questions[0].name, QStringLiteral("Эссе: тема"));
    ASSERT_EQ(set.skipped.size(), 1);
    EXPECT_TRUE(set.skipped[0].startsWith(QStringLiteral("«Пустой», строка 17")))
        << set.skipped[0].toStdString();
}

TEST(Exchange, BrokenFilesAreRefusedWithTheLine)
{
    std::string why =
        refusal([] { readMoodleXml(fixture("broken.xml"), QStringLiteral("b.xml")); });
    EXPECT_NE(why.find("b.xml"), std::string::npos) << why;
    EXPECT_NE(why.find("строка 6"), std::string::npos) << why;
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
    for (const QString &text : texts)
        EXPECT_EQ(htmlToText(textToHtml(text)), text) << text.toStdString();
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
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<text><![CDATA[a = b {c} ~d #e: f\\<br>вторая строка]]></text>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<responseformat>editor</responseformat>")));
    // Control characters a pasted text may hold are left out: the file stays XML.
    QuestionSet control;
    control.categories.push_back(
        {QStringLiteral("Г\x01"),
         {{QStringLiteral("1.\x0b"),
           QStringLiteral("a") + QChar(0x0b) + QStringLiteral("b") + QChar(0x1f)}}});
    const QuestionSet read = readMoodleXml(writeMoodleXml(control), QStringLiteral("c"));
    EXPECT_EQ(outline(read), std::vector<std::string>{"Г: ab"});
    EXPECT_EQ(questionName(12, QStringLiteral("Один два три четыре пять шесть семь восемь девять")),
              QStringLiteral("12. Один два три четыре пять шесть семь восемь…"));
}

// Export, then import into an empty base: the same groups, names and texts.
TEST(Exchange, RoundTripThroughTheBase)
{
    QTemporaryDir from, to;
    kv::base::createMissingBaseTables(from.path());
    kv::base::createMissingBaseTables(to.path());
    {
        kv::store::Table groups, questions;
        groups.setFileName(kv::base::tablePath(from.path(), kv::base::kGroupsFile));
        questions.setFileName(kv::base::tablePath(from.path(), kv::base::kQuestionsFile));
        groups.open();
        questions.open();
        const auto cp = [](const char *utf8) {
            return kv::text::toCp1251(QString::fromUtf8(utf8));
        };
        for (auto [n, name] :
             {std::pair{1, "Алгебра: {основы}"}, std::pair{3, "Геометрия/стерео"}}) {
            groups.append();
            groups.setIntegerField("NGRUPPY", n);
            groups.setTextField("NAMEGRUPPA", cp(name));
            groups.post();
        }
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
    const std::vector<std::string> expected = {
        "Алгебра: {основы}: Что такое x? < y?\nОтвет & пояснение: {a} ~ b = c # d\\e | Две  "
        "строки\n\nпосле пустой\tи табуляция",
        "Группа 2: Вопрос группы без названия", "Геометрия/стерео: Объём шара"};
    EXPECT_EQ(outline(exported), expected);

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
    const auto result = addToBase(groups, questions, readGift(writeGift(exported), "x"));
    EXPECT_EQ(result.questions, 4);
    EXPECT_EQ(result.groups, 3);
    groups.last();
    EXPECT_EQ(groups.integerField("NGRUPPY"), 10);
    EXPECT_EQ(kv::text::fromCp1251(groups.textField("NAMEGRUPPA")),
              QStringLiteral("Геометрия/стерео"));
    questions.first();
    questions.next();
    EXPECT_EQ(questions.integerField("NPOR"), 6);
    EXPECT_EQ(questions.integerField("NGRUPPY"), 8);
    EXPECT_EQ(kv::text::fromCp1251(questions.textField("VOPROS")),
              QStringLiteral("Что такое x? < y? Ответ & пояснение: {a} ~ b = c # d\\e"));
    EXPECT_EQ(kv::text::fromCp1251(questions.textField("VOPRMEMO")),
              QStringLiteral("Что такое x? < y?\r\nОтвет & пояснение: {a} ~ b = c # d\\e"));
}

TEST(Exchange, AnImportThatCannotBeStoredWholeStoresNothing)
{
    QTemporaryDir dir;
    kv::base::createMissingBaseTables(dir.path());
    const auto bytes = [&](const char *file) {
        QFile f(QString::fromStdString(kv::base::tablePath(dir.path(), file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto memo = [&](const char *file) {
        const std::string p = kv::base::tablePath(dir.path(), file);
        QFile f(QString::fromStdString(p.substr(0, p.size() - 1) + "T"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QuestionSet set;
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
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(error.find("Ничего не загружено"), std::string::npos) << error;
    groups.close();
    questions.close();
    EXPECT_EQ(bytes(kv::base::kGroupsFile), groupsBefore);
    EXPECT_EQ(bytes(kv::base::kQuestionsFile), questionsBefore);
    EXPECT_EQ(memo(kv::base::kQuestionsFile), memoBefore);
}
