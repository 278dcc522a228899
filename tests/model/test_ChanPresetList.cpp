/*
 * Tests a list of named channel presets that stays sorted by name and is mirrored in an ini-backed
 * registry store, under a section named by a braced GUID. The fixture binds one list to a store on
 * a scratch file. Tests change that list, then call reloaded(), which flushes the store and reads
 * the file into a second list, so the checks see what reached the file and not only what is in
 * memory. A list needs its registry and section set before it stores or loads. The plain TEST
 * cases work without a store and cover section naming and sort order.
 */
#include "model/QuorExceptions.h"
#include "model/TQuorChanPresetList.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/AppRegIni.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

const QString Guid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
// Full key path of the fixture list's section. It lets a test read or plant values in the store
// without going through the list.
const QString Section = "Quor\\ViewerChannelPresets\\" + Guid;

// Channels 1..n with the given ones selected.
std::unique_ptr<TQuorChannelInfoList> selected(int n, std::initializer_list<int> on)
{
    auto list = std::make_unique<TQuorChannelInfoList>();
    for (int id = 1; id <= n; ++id) {
        TDeviceChannel d;
        d.IdVirtualChannel = id;
        // Id and serial number get the same value, so an expected preset text such as "1, 3" reads
        // the same from either field.
        d.SerialNumber = id;
        auto ch = std::make_unique<TQuorChannelInfo>(d);
        // An id in the given list that lies outside 1..n is never reached by the loop and so has
        // no effect.
        ch->SetSelected(std::find(on.begin(), on.end(), id) != on.end());
        list->Add(std::move(ch));
    }
    return list;
}

// Keeps list order, so comparing the result checks the sorting as well as the content.
QStringList names(const TQuorChanPresetList &l)
{
    QStringList r;
    for (int i = 0; i < l.Count(); ++i)
        r << l.GetItem(i)->Name();
    return r;
}

class ChanPresetList : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("reg.ini");
        ini = std::make_unique<AppRegIni>(file);
        list.SetRegistry(ini.get());
        list.SetSection(Guid);
    }
    // A second list over a fresh store on the same file, as at the next program start.
    QStringList reloaded(std::map<QString, QString> *texts = nullptr)
    {
        // Pending writes must be in the file before a second store opens it, or the new list could
        // load old content.
        ini->UpdateFile();
        AppRegIni fresh(file);
        TQuorChanPresetList l;
        l.SetRegistry(&fresh);
        l.SetSection(Guid);
        l.LoadFromRegistry();
        // Entries are added to the caller's map and nothing is removed, so a map used for a second
        // reload has to be cleared first.
        if (texts)
            for (int i = 0; i < l.Count(); ++i)
                (*texts)[l.GetItem(i)->Name()] = l.GetItem(i)->PresetText();
        return names(l);
    }

    // Members are destroyed in reverse order: the list goes before the store it points to, and the
    // store before the directory object. Keep this order when adding members.
    quortest::ScratchDir dir;
    QString file;
    std::unique_ptr<AppRegIni> ini;
    TQuorChanPresetList list;
};

} // namespace

TEST(ChanPresetListSections, OnlyABracedGuidNamesASection)
{
    TQuorChanPresetList l;
    EXPECT_EQ(l.Section(), "{00000000-0000-0000-0000-000000000000}");
    struct Case { QString guid; QString section; };
    // Lower case hex digits are accepted and raised to upper case. A text without braces, with
    // anything after the closing brace or with a slash for a hyphen falls back to the section a
    // new list starts with, so no text can lead into another registry path.
    const Case cases[] = {
        {Guid, Guid},
        {"{6f9619ff-8b86-d011-b42d-00c04fc964ff}", Guid},
        {"", "{00000000-0000-0000-0000-000000000000}"},
        {"C:\\x", "{00000000-0000-0000-0000-000000000000}"},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "{00000000-0000-0000-0000-000000000000}"},
        {Guid + "\\..", "{00000000-0000-0000-0000-000000000000}"},
        {"{6F9619FF/8B86-D011-B42D-00C04FC964FF}", "{00000000-0000-0000-0000-000000000000}"},
        {"other\\section", "{00000000-0000-0000-0000-000000000000}"},
    };
    for (const Case &c : cases) {
        // Starting from a valid section shows that a refused text resets the section. Without this
        // line, a setter that ignored bad input would pass too.
        l.SetSection(Guid);
        l.SetSection(c.guid);
        EXPECT_EQ(l.Section(), c.section) << c.guid.toStdString();
    }
}

TEST_F(ChanPresetList, PresetsRoundTripThroughAFreshStore)
{
    auto chans = selected(5, {1, 3});
    // Most of these names hold a character with a meaning in ini files or registry paths, a blank
    // at the ends or a letter outside ASCII. "zeta" and "Alpha" are there for the sort order.
    const QStringList typed = {"b/slash", "back\\slash", "a=b;c", "50% off", "Übersicht", " padded ",
                               "#hash", "[group]", "zeta", "Alpha"};
    for (const QString &n : typed)
        list.AddAndStoreToRegistry(n, chans.get());
    // Letter case is folded before comparing, so "[" (0x5B) sorts before every letter.
    const QStringList expected = {"#hash", "50% off", "[group]", "a=b;c", "Alpha", "b/slash",
                                  "back\\slash", "padded", "zeta", "Übersicht"};
    // The list is sorted as presets are added, not only after a load.
    EXPECT_EQ(names(list), expected);

    std::map<QString, QString> texts;
    EXPECT_EQ(reloaded(&texts), expected);
    for (const auto &[name, text] : texts)
        EXPECT_EQ(text, "1, 3") << name.toStdString();
    // Stored one value per preset directly in the database's section.
    EXPECT_EQ(ini->ReadSubSections(Section), QStringList());
    // Ten names must give ten values. If two names were written under the same key, or a slash had
    // opened a subsection, the count would be lower.
    EXPECT_EQ(ini->ReadSection(Section).size(), typed.size());

    // Another database sees none of them.
    AppRegIni fresh(file);
    TQuorChanPresetList l;
    l.SetRegistry(&fresh);
    l.SetSection("{11111111-2222-3333-4444-555555555555}");
    l.LoadFromRegistry();
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(ChanPresetList, ANameWithBlanksIsStoredAndDeletedTrimmed)
{
    auto chans = selected(3, {2});
    list.AddAndStoreToRegistry("  Night  ", chans.get());
    EXPECT_EQ(ini->ReadSection(Section), QStringList{"Night"});
    // Deleting trims its argument as adding does. Otherwise the key "Night" would stay in the
    // store and come back at the next load.
    list.DeleteAndRemoveFromRegistry(" Night ");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(reloaded(), QStringList());

    list.AddAndStoreToRegistry("  Day", chans.get());
    // The overload that takes a preset has to remove the same trimmed key as the one that takes a
    // name.
    list.DeleteAndRemoveFromRegistry(list.FindByName("Day"));
    EXPECT_EQ(reloaded(), QStringList());
}

TEST_F(ChanPresetList, RenamingOntoAnotherPresetsNameIsRefused)
{
    auto chans = selected(3, {1});
    TQuorChanPreset *a = list.AddAndStoreToRegistry("Alpha", chans.get());
    auto other = selected(3, {3});
    list.AddAndStoreToRegistry("Beta", other.get());

    // All three spellings trim to "Beta". A clash check on the untrimmed text would let the last
    // two pass.
    for (const QString &clash : {QString("Beta"), QString(" Beta "), QString("Beta  ")}) {
        try {
            list.RenameAndStoreToRegistry(a, clash);
            // ADD_FAILURE records the failure and carries on, so the remaining spellings are still
            // tried.
            ADD_FAILURE() << clash.toStdString();
        } catch (const EQuorAppView &e) {
            EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][internal] TQuorChanPresetList.Rename - "
                                   "Preset with NewName already exists");
        }
    }
    std::map<QString, QString> texts;
    EXPECT_EQ(reloaded(&texts), (QStringList{"Alpha", "Beta"}));
    // The refusal comes before any write: Beta still holds its own "3" and not the "1" of Alpha.
    EXPECT_EQ(texts["Beta"], "3");

    // Its own name (with blanks) changes nothing; a new name moves the stored value.
    list.RenameAndStoreToRegistry(a, " Alpha ");
    EXPECT_EQ(a->Name(), "Alpha");
    list.RenameAndStoreToRegistry(a, " Gamma");
    // The renamed preset moves to its new sorted place, from before Beta to after it.
    EXPECT_EQ(names(list), (QStringList{"Beta", "Gamma"}));
    texts.clear();
    EXPECT_EQ(reloaded(&texts), (QStringList{"Beta", "Gamma"}));
    EXPECT_EQ(texts["Gamma"], "1");

    TQuorChanPreset stranger;
    try {
        list.Rename(&stranger, "x");
        ADD_FAILURE();
    } catch (const EQuorAppView &e) {
        EXPECT_EQ(e.message(),
                  "[Quor][Application][Viewing data][internal] TQuorChanPresetList.Rename - APreset is not in list");
    }
}

TEST_F(ChanPresetList, NamesDifferingInLetterCaseAreKeptApart)
{
    auto chans = selected(2, {1});
    auto chans2 = selected(2, {2});
    list.AddAndStoreToRegistry("shift", chans.get());
    list.AddAndStoreToRegistry("Shift", chans2.get());
    EXPECT_EQ(list.Count(), 2);
    std::map<QString, QString> texts;
    // The store has to tell letter case apart as well; with keys that ignore case the second
    // preset would overwrite the first.
    EXPECT_EQ(reloaded(&texts).size(), 2);
    EXPECT_EQ(texts["shift"], "1");
    EXPECT_EQ(texts["Shift"], "2");
    list.DeleteAndRemoveFromRegistry("shift");
    EXPECT_EQ(reloaded(), QStringList{"Shift"});
}

TEST_F(ChanPresetList, DuplicatesAndMissingPartsAreRefusedWithTheirTexts)
{
    auto chans = selected(2, {1});
    list.AddAndStoreToRegistry("One", chans.get());
    auto expectMessage = [](const std::function<void()> &f, const QString &msg) {
        try {
            f();
            ADD_FAILURE() << "no exception for " << msg.toStdString();
        } catch (const EQuorAppView &e) {
            EXPECT_EQ(e.message(), "[Quor][Application][Viewing data]" + msg);
        }
    };
    expectMessage([&] { list.AddIfUnique(" One", chans.get()); },
                  "TQuorChanPresetList.AddIfUnique - preset with name \"One\" already exists!");
    // The overloads for a ready preset take the owning pointer by reference, so a refused preset
    // is not lost.
    auto dup = TQuorChanPreset::CreateFromStr("One", "2");
    expectMessage([&] { list.AddAndStoreToRegistry(dup); },
                  "[internal] TQuorChanPresetList.AddAndStoreToRegistry - preset with name \"One\" already exists!");
    EXPECT_TRUE(dup); // still the caller's
    std::unique_ptr<TQuorChanPreset> none;
    expectMessage([&] { list.Add(none); },
                  "[internal] TQuorChanPresetList.Add(APreset: TQuorChanPreset) - APreset is nil");
    std::map<QString, QString> texts;
    EXPECT_EQ(reloaded(&texts), QStringList{"One"});
    // The refused preset carried "2", so "1" shows that nothing was written before the name check.
    EXPECT_EQ(texts["One"], "1");

    TQuorChanPresetList unbound;
    const QString noReg = " - registry writer object not assigned";
    expectMessage([&] { unbound.AddAndStoreToRegistry("x", chans.get()); },
                  "[internal] TQuorChanPresetList.AddAndStoreToRegistry" + noReg);
    auto p = TQuorChanPreset::CreateFromStr("x", "1");
    expectMessage([&] { unbound.AddAndStoreToRegistry(p); },
                  "[internal] TQuorChanPresetList.AddAndStoreToRegistry" + noReg);
    expectMessage([&] { unbound.DeleteAndRemoveFromRegistry("x"); },
                  "[internal] TQuorChanPresetList.DeleteAndRemoveFromRegistry" + noReg);
    // The registry check comes before the preset is looked at, which is why a null preset is
    // harmless here.
    expectMessage([&] { unbound.RenameAndStoreToRegistry(nullptr, "x"); },
                  "[internal] TQuorChanPresetList.DeleteAndRemoveFromRegistry" + noReg);
    expectMessage([&] { unbound.LoadFromRegistry(); }, "[internal] TQuorChanPresetList.LoadFromRegistry" + noReg);
    EXPECT_EQ(unbound.Count(), 0);
}

TEST_F(ChanPresetList, DeletingTheCurrentPresetForgetsIt)
{
    auto chans = selected(2, {1});
    TQuorChanPreset *a = list.AddIfUnique("a", chans.get());
    TQuorChanPreset *b = list.AddIfUnique("b", chans.get());
    list.CurrentPreset = a;
    // An unknown name and an index past the end are ignored without an exception, and removing b
    // leaves the current preset alone.
    list.Delete("missing");
    list.Delete(42);
    list.Delete(b);
    EXPECT_EQ(list.CurrentPreset, a);
    EXPECT_EQ(list.Count(), 1);
    list.Delete(" a ");
    EXPECT_EQ(list.CurrentPreset, nullptr);
    EXPECT_EQ(list.Count(), 0);

    list.CurrentPreset = list.AddIfUnique("c", chans.get());
    // "c" was added in memory only, so the load drops it. CurrentPreset has to be reset with it,
    // or it would point to a deleted preset.
    list.LoadFromRegistry(); // clears first
    EXPECT_EQ(list.CurrentPreset, nullptr);
}

TEST_F(ChanPresetList, LoadKeepsThePresetsReadBeforeABadOne)
{
    ini->WriteString(Section, "A good", "1, 2js");
    // The names put the bad value in the middle both in written and in sorted order.
    ini->WriteString(Section, "B bad", "1, x");
    ini->WriteString(Section, "C later", "3");
    EXPECT_THROW(list.LoadFromRegistry(), EQuorAppView);
    EXPECT_EQ(names(list), QStringList{"A good"});
    EXPECT_EQ(list.GetItem(0)->Idents().size(), 2u);
}

TEST(ChanPresetListOrder, OneByOneOrAllAtOnceTheListIsTheSame)
{
    // Names as a file or the store may hold them: twins in letter case, an exact repeat whose
    // text must not replace the first, a name with a trailing blank.
    const std::vector<std::pair<QString, QString>> read = {
        {"beta", "1"}, {"Alpha", "2"}, {"alpha", "3"}, {"BETA", "4"},
        {"gamma", "5"}, {"alpha", "6"}, {"Beta ", "7"}, {"delta", "8"}};
    // Names are compared with case folded, and names equal in that respect keep their order of
    // arrival: beta (1), BETA (4), Beta (7).
    const QStringList order = {"Alpha", "alpha", "beta", "BETA", "Beta", "delta", "gamma"};
    const QStringList texts = {"2", "3", "1", "4", "7", "8", "5"};
    // Builds new presets for the half-open range from..to on each call, because the lists take
    // ownership of what they accept.
    auto make = [&](std::size_t from, std::size_t to) {
        std::vector<std::unique_ptr<TQuorChanPreset>> v;
        for (std::size_t i = from; i < to; ++i)
            v.push_back(TQuorChanPreset::CreateFromStr(read[i].first, read[i].second));
        return v;
    };
    struct Case {
        const char *what;
        std::size_t bulk;  // the first presets go in through AddMany, the rest one by one
        int taken;         // by AddMany
    };
    // Of the eight presets AddMany takes seven, as the second "alpha" is dropped. The first four
    // are all distinct, so "half and half" takes four.
    for (const Case &c : {Case{"one by one", 0, 0}, Case{"all at once", read.size(), 7}, Case{"half and half", 4, 4}}) {
        TQuorChanPresetList list;
        EXPECT_EQ(list.AddMany(make(0, c.bulk)), c.taken) << c.what;
        // The temporary vector lives until the loop ends; a preset that Add leaves in it is freed
        // then.
        for (auto &p : make(c.bulk, read.size()))
            list.Add(p);
        EXPECT_EQ(names(list), order) << c.what;
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.GetItem(i)->PresetText();
        EXPECT_EQ(got, texts) << c.what;
        // Lookup is exact in letter case, unlike sorting: neither "Alpha" nor "alpha" answers to
        // "ALPHA".
        EXPECT_EQ(list.FindByName("ALPHA"), nullptr) << c.what;
        ASSERT_NE(list.FindByName("BETA"), nullptr) << c.what;
        EXPECT_EQ(list.FindByName("BETA")->PresetText(), "4") << c.what;
    }
}
