/*
 * Checks a channel preset, which holds the same selection twice: as text and as a list of channel
 * idents. SetPresetText parses text into idents, SetStrFromIdentsArr builds the text back, and
 * SetFromChanList and ApplyToChanList exchange the selection with a channel list. In the text a
 * plain number selects the channel, "j" selects only its join and "js" both. A preset holds at
 * most 100 selections, and a "js" entry counts as two of them.
 */
#include "model/QuorExceptions.h"
#include "model/TQuorChanPreset.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The flags follow the order of the fields: s for Selected, j for JoinSelected. sel(7, false,
// true) is therefore the ident of the text "7j".
TSelChIdent sel(int id, bool s, bool j) { return TSelChIdent{id, s, j}; }

// Channels 1..n; every id in `online` is an online channel whose record twin (id + 1000)
// follows it directly.
std::unique_ptr<TQuorChannelInfoList> channels(int n, std::initializer_list<int> online = {})
{
    auto list = std::make_unique<TQuorChannelInfoList>();
    for (int id = 1; id <= n; ++id) {
        TDeviceChannel d;
        d.SerialNumber = 100 + id;
        d.IdVirtualChannel = id;
        d.DevType = 0;
        const bool isOnline = std::find(online.begin(), online.end(), id) != online.end();
        d.IsOnline = isOnline;
        d.BindOnlineToRec = isOnline ? id + 1000 : -1;
        list->Add(std::make_unique<TQuorChannelInfo>(d));
        if (isOnline) {
            // The twin is a copy, so it shares the serial number and device type of its online
            // channel; only the id and the online fields differ.
            TDeviceChannel r = d;
            r.IdVirtualChannel = id + 1000;
            r.IsOnline = false;
            r.BindOnlineToRec = -1;
            list->Add(std::make_unique<TQuorChannelInfo>(r));
        }
    }
    // Binding comes last because it pairs entries of the list, so the online channels and their
    // twins must all have been added.
    list->BindOnlineChansToRecChans();
    return list;
}

// Both ends are included: ids(1, 3) gives "1, 2, 3".
QString ids(int from, int to, const QString &sep = ", ")
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l.join(sep);
}

} // namespace

TEST(ChanPreset, TextParsesAndBuildsBack)
{
    // "stored" is the text right after parsing, trimmed at its ends but otherwise as typed.
    // "built" is the text regenerated from the idents, which evens out the spacing and drops a
    // trailing comma.
    struct Case { QString text; TSelChIdentArr idents; QString stored; QString built; };
    const Case cases[] = {
        {" 12 ,15js, 7j", {sel(12, true, false), sel(15, true, true), sel(7, false, true)}, "12 ,15js, 7j",
         "12, 15js, 7j"},
        {"", {}, "", ""},
        {"   ", {}, "", ""},
        {"5", {sel(5, true, false)}, "5", "5"},
        {"12, 15,", {sel(12, true, false), sel(15, true, false)}, "12, 15,", "12, 15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TQuorChanPreset p;
        p.SetPresetText(c.text);
        EXPECT_EQ(p.Idents(), c.idents);
        EXPECT_EQ(p.PresetText(), c.stored);
        p.SetStrFromIdentsArr();
        EXPECT_EQ(p.PresetText(), c.built);
    }
}

TEST(ChanPreset, AnEntryThatIsNotANumberClearsThePreset)
{
    // An empty entry between two commas is an error, although a comma at the very end is accepted
    // by the test above.
    for (const QString &text : {QString("12, abc, 7"), QString("12,,7"), QString("j"), QString("1.5")}) {
        SCOPED_TRACE(text.toStdString());
        TQuorChanPreset p;
        // A valid preset is set first, so the empty result below shows that the failed call
        // cleared the old content and did not just leave a new object untouched.
        p.SetPresetText("3, 4js");
        try {
            p.SetPresetText(text);
            ADD_FAILURE() << "no exception";
        } catch (const EQuorAppView &e) {
            EXPECT_TRUE(e.message().startsWith(
                "[Quor][Application][Viewing data][TQuorChanSelPreset.SetIdentsArrFromStr] - '"))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith("' is not a valid integer value"));
        }
        EXPECT_TRUE(p.Idents().empty());
        EXPECT_EQ(p.PresetText(), "");
    }
}

TEST(ChanPreset, TextIsCutAtOneHundredSelections)
{
    // The limit counts selections, not entries. 98 plain ids and 500js make 98 + 2 = 100, so 99
    // idents remain and 501 is dropped. After 99 plain ids only one place is left, so 500js
    // shrinks to 500j. The text is rewritten only when something was cut, hence the bare commas
    // kept in the row with exactly 100.
    struct Case { const char *what; QString text; std::size_t count; QString stored; };
    const Case cases[] = {
        {"120 plain ids", ids(1, 120, ","), 100, ids(1, 100)},
        {"exactly 100, kept as typed", ids(1, 100, ","), 100, ids(1, 100, ",")},
        {"pair on place 99 and 100", ids(1, 98) + ", 500js, 501", 99, ids(1, 98) + ", 500js"},
        // The pair would be the 100th and 101st selection: only its join is kept.
        {"pair on place 100", ids(1, 99) + ", 500js, 501", 100, ids(1, 99) + ", 500j"},
        {"pair as last entry on place 100", ids(1, 99) + ", 500js", 100, ids(1, 99) + ", 500j"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TQuorChanPreset p;
        p.SetPresetText(c.text);
        EXPECT_EQ(p.Idents().size(), c.count);
        int selections = 0;
        for (const TSelChIdent &i : p.Idents())
            selections += i.Selected + i.JoinSelected;
        EXPECT_LE(selections, 100);
        EXPECT_EQ(p.PresetText(), c.stored);
    }
}

TEST(ChanPreset, NamesAreTrimmedAndLimited)
{
    TQuorChanPreset p;
    p.NewName("  Morning shift ");
    EXPECT_EQ(p.Name(), "Morning shift");
    p.NewName(QString(50, 'n'));
    EXPECT_EQ(p.Name(), QString(50, 'n'));
    // One character above the limit, blanks only, and a null string are all refused, and the name
    // set before must survive each attempt.
    for (const QString &bad : {QString(51, 'n'), QString("   "), QString()}) {
        try {
            p.NewName(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EQuorAppView &e) {
            EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][internal] TQuorChanPreset.NewName - name "
                                   "must by min 1 and max 50 characters long");
        }
        EXPECT_EQ(p.Name(), QString(50, 'n'));
    }
    // The name is checked after the text, so a bad name leaves no preset behind.
    EXPECT_THROW(TQuorChanPreset::CreateFromStr(" ", "1, 2"), EQuorAppView);
    auto q = TQuorChanPreset::CreateFromStr(" a ", "1, 2j");
    EXPECT_EQ(q->Name(), "a");
    EXPECT_EQ(q->Idents(), (TSelChIdentArr{sel(1, true, false), sel(2, false, true)}));

    TQuorChanPreset copy;
    // The object the method is called on is the source and the argument is the target, which
    // receives name, text and idents.
    q->AssignTo(copy);
    EXPECT_EQ(copy.Name(), "a");
    EXPECT_EQ(copy.PresetText(), "1, 2j");
    EXPECT_EQ(copy.Idents(), q->Idents());
}

TEST(ChanPreset, NoPresetEntryIsNamedNone)
{
    // The expected name depends on a message text, so the test is skipped while that text is
    // empty.
    if (rs(65088).isEmpty())
        GTEST_SKIP() << "message table not filled in yet";
    TQuorChanPreset p;
    EXPECT_EQ(p.Name(), "<None>");
    EXPECT_TRUE(p.Idents().empty());
    EXPECT_EQ(p.PresetText(), "");
}

TEST(ChanPreset, SelectionRoundTripsThroughAChannelList)
{
    auto list = channels(5, {2, 4});
    list->GetByDbIdChannel(1)->SetSelected(true);
    list->GetByDbIdChannel(2)->SetSelected(true);
    list->GetByDbIdChannel(2)->SetJoinSelected(true);
    // Channel 4 gets only the join, which gives "4j", while channel 2 has both flags and gives
    // "2js". Both need a record twin, hence the ids passed to channels().
    list->GetByDbIdChannel(4)->SetJoinSelected(true);
    list->GetByDbIdChannel(5)->SetSelected(true);
    auto p = TQuorChanPreset::CreateFromChanList("x", list.get());
    EXPECT_EQ(p->PresetText(), "1, 2js, 4j, 5");

    auto other = channels(5, {2, 4});
    other->GetByDbIdChannel(3)->SetSelected(true); // cleared by the apply
    p->ApplyToChanList(*other);
    EXPECT_EQ(other->GetSelection(), list->GetSelection());
    // Four channels count as five: 1, 4 and 5 add one each, and the pair on 2 adds two.
    EXPECT_EQ(other->SelectedCount(), 5);

    // Ids the list does not hold are ignored.
    auto fewer = channels(2, {2});
    p->ApplyToChanList(*fewer);
    EXPECT_EQ(fewer->GetSelection(), (TSelChIdentArr{sel(1, true, false), sel(2, true, true)}));

    // A join whose channel lost its record twin raises.
    auto noTwin = channels(5);
    // Without online ids no channel here has a twin, so the join in "2js" cannot be set.
    EXPECT_THROW(p->ApplyToChanList(*noTwin), EQuor);

    try {
        p->SetFromChanList(nullptr);
        ADD_FAILURE();
    } catch (const EQuorAppView &e) {
        EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][TQuorChanSelPreset.SetFromChanList][Internal] "
                               "parameter AChanList not assigned");
    }
}

TEST(ChanPreset, ChannelListSelectionsAreCappedAtOneHundred)
{
    // 99 plain selections and a pair: the pair keeps only its join.
    {
        auto list = channels(100, {100});
        // These 99 and the pair on channel 100 make 101 selections, one too many. The pair loses
        // its plain selection, as it does when text is parsed.
        for (int id = 1; id <= 99; ++id)
            list->GetByDbIdChannel(id)->SetSelected(true);
        list->GetByDbIdChannel(100)->SetSelected(true);
        list->GetByDbIdChannel(100)->SetJoinSelected(true);
        TQuorChanPreset p;
        p.SetFromChanList(list.get());
        // ASSERT stops the test here on a wrong size, because back() on an empty list is
        // undefined.
        ASSERT_EQ(p.Idents().size(), 100u);
        EXPECT_EQ(p.Idents().back(), sel(100, false, true));
        EXPECT_TRUE(p.PresetText().endsWith("99, 100j"));
    }
    // 120 plain selections in the text: the apply stops at 100 as well.
    {
        auto list = channels(120);
        TQuorChanPreset p;
        // Parsing already drops 101 to 120, so channel 101 has to stay unselected after the apply.
        p.SetPresetText(ids(1, 120));
        p.ApplyToChanList(*list);
        EXPECT_EQ(list->SelectedCount(), 100);
        EXPECT_FALSE(list->GetByDbIdChannel(101)->Selected);
    }
}
