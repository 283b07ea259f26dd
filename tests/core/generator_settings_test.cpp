// From the generation tab's settings to a run's parameters: the rules the
// tab and the command line share.
#include "core/generator/GenerationSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv::generator;

namespace {

TEST(GenerationSettings, StoredSettingsBecomeTheTabsParameters)
{
    struct Case
    {
        const char *what;
        kv::app::ProgramSettings stored;
        bool groupRepeats;
        TicketOrder order;
        std::string tickets;
    };
    kv::app::ProgramSettings perGroup;
    perGroup.useGroupCounts = true; // the stored order (by number) is applied after the box
    kv::app::ProgramSettings unordered;
    unordered.order = -1;
    unordered.ticketCount = "";
    const Case cases[] = {
        {"defaults", {}, false, TicketOrder::ByNumber, "16"},
        {"per-group counts tick the group box", perGroup, true, TicketOrder::ByNumber, "16"},
        {"no order, empty count", unordered, false, TicketOrder::None, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GenerationParams p = generationParams(settingsOnTab(c.stored));
        EXPECT_EQ(p.allowGroupRepeats, c.groupRepeats);
        EXPECT_EQ(p.useGroupCounts, c.stored.useGroupCounts);
        EXPECT_EQ(p.order, c.order);
        EXPECT_EQ(p.ticketCountText, c.tickets);
    }

    // Ticking the box later selects the order by group as well.
    kv::app::ProgramSettings s;
    tickGroupCounts(s);
    const GenerationParams ticked = generationParams(s);
    EXPECT_TRUE(ticked.useGroupCounts && ticked.allowGroupRepeats);
    EXPECT_EQ(ticked.order, TicketOrder::ByGroup);

    // The settings file is found in any letter case.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("SYS"));
    QFile file(dir.filePath("SYS/SYS.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[MAIN]\r\nEditKB=7\r\nCheckBox6=1\r\n");
    file.close();
    const kv::app::ProgramSettings read = storedSettingsOnTab(dir.path());
    EXPECT_EQ(read.ticketCount, "7");
    EXPECT_TRUE(read.allowGroupRepeats);
}

TEST(GenerationSettings, ASmallBaseForcesRepeats)
{
    GenerationParams p = generationParams({}); // 16 tickets of 9 questions
    applyForcedRepeats(p, 144);
    EXPECT_FALSE(p.allowRepeats);
    applyForcedRepeats(p, 143);
    EXPECT_TRUE(p.allowRepeats);
    // Unreadable counts change nothing.
    GenerationParams bad = generationParams({});
    bad.ticketCountText = "x";
    applyForcedRepeats(bad, 0);
    EXPECT_FALSE(bad.allowRepeats);
}

} // namespace
