// Channel presets in the viewer's tree: the preset file codec, the name dialog, the presets
// bar and the presets manager.
#include "ui/viewer/QuorChpFile.h"
#include "ui/viewer/TfQuorPresetsManager.h"
#include "ui/viewer/TfQuorSaveChansPreset.h"
#include "ui/viewer/TfrQuorChannelTreeForViewer.h"

#include "ChanFixture.h"
#include "TestEnv.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChanPresetList.h"
#include "platform/AppRegIni.h"
#include "platform/IniFile.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include "UiPictures.h"

using namespace uitest;

namespace {

// Presets are kept per database: a database's guid names the section that holds them, in the
// settings store and in a preset file alike. The tests store under this one and use OtherGuid to
// check that another database sees none of them.
const QString Guid = QStringLiteral("{1D2C3B4A-0000-1111-2222-333344445555}");
const QString OtherGuid = QStringLiteral("{99999999-0000-1111-2222-333344445555}");

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Must return void, because ASSERT_TRUE leaves by a plain return. A failure ends only this helper,
// and the calling test runs on without the preset.
void addPreset(TQuorChanPresetList &AList, const QString &AName, const QString &AText)
{
    auto p = TQuorChanPreset::CreateFromStr(AName, AText);
    ASSERT_TRUE(AList.Add(p)) << AName.toStdString();
}

// A scripted name dialog: answers with the queued names, then cancels.
struct NameScript {
    // Answers still to give, taken from the front. An empty queue means cancel.
    QStringList names;
    // The names the dialog was opened with, in order, cancelled questions included.
    QStringList offered;
    std::function<bool(QWidget *, QString &)> fn()
    {
        // The lambda keeps a pointer to this script, so the script must stay in place for as long
        // as the answers are wanted.
        return [this](QWidget *, QString &AName) {
            offered << AName;
            if (names.isEmpty())
                return false;
            // AName works both ways: on entry it is the suggested name, on return the answer. A
            // cancel leaves it as it came.
            AName = names.takeFirst();
            return true;
        };
    }
};

// The order of the members matters: reg takes its path from dir, and on destruction reg goes
// first, while the folder still exists.
struct Store {
    quortest::ScratchDir dir;
    std::unique_ptr<AppRegIni> reg = std::make_unique<AppRegIni>(dir.file("settings.ini"));
};

} // namespace

// Each name but "plain name" holds something an ini-like format could trip over, such as its
// separator, a comment or section mark, or an escape: "%41" must not come back as "A". "Abc" and
// "aBC" differ only in case and must stay two presets.
TEST(PresetFile, AwkwardNamesSurviveTheRoundTrip)
{
    const QStringList names = {"a=b",      ";comment",  "[section]", "\"quoted\"", "dir/sub", "back\\slash",
                               "100% sure", "%41",      "plain name", "Abc",       "aBC",     "čeština ž"};
    TQuorChanPresetList out;
    out.SetSection(Guid);
    int id = 1;
    for (const QString &n : names) {
        // Every preset gets its own text, "1, 2js" for the first, "3, 4js" for the second and "23,
        // 24js" for the twelfth, so a value that lands under a wrong name is noticed.
        addPreset(out, n, QString("%1, %2js").arg(id).arg(id + 1));
        id += 2;
    }
    quortest::ScratchDir dir;
    const QString file = dir.file("p.chp");
    QuorChpFile::Save(file, out);

    TQuorChanPresetList in;
    EXPECT_EQ(QuorChpFile::Load(file, Guid, in), names.size());
    ASSERT_EQ(in.Count(), out.Count());
    for (int i = 0; i < out.Count(); ++i) {
        // Looked up by name and not by index, because loading may put the presets in another
        // order.
        const TQuorChanPreset *p = in.FindByName(out.GetItem(i)->Name());
        ASSERT_TRUE(p) << out.GetItem(i)->Name().toStdString();
        EXPECT_EQ(p->PresetText(), out.GetItem(i)->PresetText());
    }
    // A file for another database holds nothing for this one.
    EXPECT_EQ(QuorChpFile::Load(file, OtherGuid, in), 0);
    // The list still held the twelve presets from the load above, so a load replaces the contents
    // even when it finds nothing.
    EXPECT_EQ(in.Count(), 0);
}

TEST(PresetFile, ReadsAWindowsFileAndRefusesBadOnes)
{
    TQuorChanPresetList in;
    ASSERT_EQ(QuorChpFile::Load(quortest::dataDir() + "/presets_windows.chp", Guid, in), 2);
    const TQuorChanPreset *p = in.FindByName("Boiler room");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PresetText(), "12, 15js, 7j");
    // One ident for each part between commas. The second, "15js", must come out with JoinSelected
    // set.
    ASSERT_EQ(p->Idents().size(), 3u);
    EXPECT_TRUE(p->Idents()[1].JoinSelected);
    EXPECT_FALSE(in.FindByName("Other"));

    quortest::ScratchDir dir;
    const QString bad = dir.file("bad.chp");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("[%1]\r\nx=12, zz\r\n").arg(Guid).toUtf8());
    // Closing flushes the buffered text, so that Load finds it on the disk.
    f.close();
    // "zz" is no channel entry. It makes the whole load throw; the valid "12" before it does not
    // save the preset.
    EXPECT_THROW(QuorChpFile::Load(bad, Guid, in), std::exception);

    // An existing file is never replaced.
    TQuorChanPresetList out;
    out.SetSection(Guid);
    addPreset(out, "x", "1");
    EXPECT_THROW(QuorChpFile::Save(bad, out), EQuorAppView);
    // The old text is still there, so the refusal came before anything was written.
    EXPECT_TRUE(readAll(bad).contains("zz"));
}

TEST(PresetFile, ALargeFileInTheSystemCodePageLoadsSortedWithTheFirstOfEachName)
{
    // Written by the Windows program: single-byte text, keys in the order presets were made
    // (not sorted), and a repeated key in other letter case (only the first value counts).
    constexpr int n = 3000;
    QByteArray text = "[" + Guid.toLatin1() + "]\r\n";
    // Counts down, so the file starts with "Kälte 2999a=3000" and ends with "Kälte 0A=1". Odd
    // numbers end in "a", even ones in "A", and the value is the number plus one. The byte E4
    // followed by "l" is not valid UTF-8, so the loader has to fall back to the code page.
    for (int i = n - 1; i >= 0; --i)
        text += "K\xE4lte " + QByteArray::number(i) + (i % 2 ? "a" : "A") + "=" + QByteArray::number(i + 1) + "\r\n";
    // C4 is the capital of E4, so this key equals "Kälte 7a" once case is ignored, the accented
    // letter included. The first one, with the value 8, has to win over 999.
    text += "K\xC4LTE 7A=999\r\n";
    quortest::ScratchDir dir;
    const QString file = dir.file("big.chp");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    TQuorChanPresetList in;
    EXPECT_EQ(QuorChpFile::Load(file, Guid, in), n);
    ASSERT_EQ(in.Count(), n);
    // Strictly less, which checks two things at once: the order ignores case, and no two
    // neighbours differ in case only.
    for (int i = 1; i < in.Count(); ++i)
        ASSERT_LT(QString::compare(in.GetItem(i - 1)->Name(), in.GetItem(i)->Name(), Qt::CaseInsensitive), 0) << i;
    const TQuorChanPreset *p = in.FindByName(QStringLiteral("Kälte 7a"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PresetText(), "8");
    // The lookup itself is case-sensitive: the name stays as the first key spelled it, and the
    // spelling of the dropped key finds nothing.
    EXPECT_FALSE(in.FindByName(QStringLiteral("Kälte 7A")));
    EXPECT_TRUE(in.FindByName(QStringLiteral("Kälte 8A")));
}

TEST(PresetNameDialog, TrimsAndKeepsTheDialogOpenForBadNames)
{
    // What is typed, whether OK closes the dialog, what the field holds afterwards, and the
    // resource id of the warning expected.
    struct Case {
        QString typed;
        bool accepted;
        QString shown;
        int warning; // 0: none
    };
    // Fifty characters is the longest name accepted. The spaces are trimmed before the length is
    // checked: the second case types 54 characters and passes, the third types 51 without spaces
    // and is refused with its text left in the field.
    const QString n50(50, 'n');
    const std::vector<Case> cases = {
        {"  x  ", true, "x", 0},
        {"  " + n50 + "  ", true, n50, 0},
        {n50 + "m", false, n50 + "m", rsid::PresetNameTooLong},
        {"   ", false, "", rsid::PresetNameEmpty},
    };
    for (const Case &c : cases) {
        // A new seam for each case, so the count of message boxes starts at zero.
        ScriptedUiSeam seam;
        TfQuorSaveChansPreset dlg;
        dlg.show();
        dlg.SetPresetName(c.typed);
        dlg.bOk->click();
        // A refused name must not end the dialog, so its result is then anything but Accepted.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.typed.toStdString();
        EXPECT_EQ(dlg.PresetName(), c.shown);
        // Fatal on purpose: boxes[0] below must not be read when no box was shown.
        ASSERT_EQ(seam.boxes.size(), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(seam.boxes[0].text, rs(c.warning));
            EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
        }
    }
}

namespace {

// The viewer's tree over a small channel list: plain channels 1..3 and a join 10/1010.
struct ViewerTree {
    // Declared, like list, before tree, which works with plain pointers to both. Members are
    // destroyed in reverse order, so the tree goes first.
    Store store;
    std::unique_ptr<TQuorChannelInfoList> list =
        ListBuilder().add(chan(1, 1, dtRqAnlg)).add(chan(1, 2, dtRqAnlg)).add(chan(2, 3, dtRqBin)).addJoin(3, 10, dtRqAnlg).take();
    TfrQuorChannelTreeForViewer tree{nullptr, store.reg.get()};
    NameScript names;
    // How often the tree asked for its channels to be loaded again.
    int reloads = 0;
    ViewerTree()
    {
        tree.AskName = names.fn();
        // Plays the part of the viewer: the tree is filled again from the same list, so the flags
        // a preset has set on the channels show up in it.
        tree.OnReloadChannels = [this](QObject *) {
            ++reloads;
            tree.HandleLoadChannels(list.get());
        };
        tree.ReloadPresets(Guid);
        tree.HandleLoadChannels(list.get());
    }
    QStringList comboItems() const
    {
        QStringList l;
        for (int i = 0; i < tree.cbPresets->count(); ++i)
            l << tree.cbPresets->itemText(i);
        return l;
    }
    // Chooses a preset as a user would. The name has to be found at an index above 0: -1 means it
    // is missing, and 0 is "<None>".
    void choose(const QString &AName)
    {
        const int i = tree.cbPresets->findText(AName);
        ASSERT_GT(i, 0);
        tree.cbPresets->setCurrentIndex(i);
        // The handler is called by hand after the index is set. Tests that count reloads expect
        // exactly one for each choice, so setting the index must not cause one by itself.
        tree.cbPresetsSelect(i);
    }
};

} // namespace

TEST(PresetsBar, ChoosingKeepsThePresetShownAndAManualChangeForgetsIt)
{
    ViewerTree v;
    // The preset "first" is made from this selection, channel 1 alone.
    v.list->GetItem(0)->SetSelected(true);
    v.names.names = {"first"};
    v.tree.sbStorePresetClick();
    EXPECT_EQ(v.comboItems(), QStringList({"<None>", "first"}));
    EXPECT_EQ(v.tree.cbPresets->currentText(), "first");

    // Moves the selection to channel 3, so that choosing "first" has to both set one flag and
    // clear another.
    v.list->ClearSelection();
    v.list->GetItem(2)->SetSelected(true);
    v.tree.HandleLoadChannels(v.list.get()); // a rebuild without a preset: "<None>"
    EXPECT_EQ(v.tree.cbPresets->currentText(), "<None>");

    v.choose("first");
    EXPECT_EQ(v.reloads, 1);
    // Choosing also rebuilds the tree, but unlike the plain rebuild above it must keep the
    // preset's name in the box.
    EXPECT_EQ(v.tree.cbPresets->currentText(), "first");
    v.tree.resize(260, 320);
    v.tree.show();
    // Saving an image does not create folders, so the folder is made first. The picture is for
    // people to look at; nothing here checks it.
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    v.tree.grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/channel_tree_presets.png"));
    EXPECT_TRUE(v.list->GetItem(0)->Selected);
    EXPECT_FALSE(v.list->GetItem(2)->Selected);

    // A toggle by the user shows "<None>" again.
    v.tree.ChangeChannelState(v.tree.tvChannels->topLevelItem(1)->child(0));
    EXPECT_EQ(v.tree.cbPresets->currentText(), "<None>");

    // The presets belong to their database: another one has none, this one has them again.
    v.tree.ReloadPresets(OtherGuid);
    EXPECT_EQ(v.comboItems(), QStringList({"<None>"}));
    v.tree.ReloadPresets(Guid);
    EXPECT_EQ(v.comboItems(), QStringList({"<None>", "first"}));
}

TEST(PresetsBar, StoringUnderAnExistingNameAsksFirst)
{
    ViewerTree v;
    v.list->GetItem(0)->SetSelected(true);
    v.names.names = {"p"};
    v.tree.sbStorePresetClick();

    v.list->ClearSelection();
    v.list->GetItem(1)->SetSelected(true);
    // The order of the answers matters: No comes first and must leave the stored text "1", then
    // Yes replaces it with "2".
    for (UiAnswer answer : {UiAnswer::No, UiAnswer::Yes}) {
        ScriptedUiSeam seam;
        // The answer has to be queued before the click, which asks the question while it runs.
        seam.queueAnswer(answer);
        v.names.names = {"p"};
        v.tree.sbStorePresetClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::PresetOverwriteAsk));
        EXPECT_EQ(seam.boxes[0].defaultAnswer, UiAnswer::No);
        const QString text = answer == UiAnswer::Yes ? "2" : "1";
        // One preset after either answer: overwriting replaces the old one and adds no second of
        // the same name.
        ASSERT_EQ(v.tree.Presets->Count(), 1);
        EXPECT_EQ(v.tree.Presets->GetItem(0)->PresetText(), text);
    }
    EXPECT_EQ(v.tree.cbPresets->currentText(), "p");
    // What the settings store holds survives a reload.
    v.tree.ReloadPresets(Guid);
    EXPECT_EQ(v.tree.Presets->FindByName("p")->PresetText(), "2");
}

TEST(PresetsBar, APresetThatNoLongerFitsIsNotHalfApplied)
{
    ViewerTree v;
    // Channel 1 was a join master once; it is a plain channel now.
    TQuorChanPresetList &presets = *v.tree.Presets;
    // The entry that does not fit stands between two that do. Code that set flags while walking
    // the text would leave channel 2 selected when it reached "1j".
    auto stale = TQuorChanPreset::CreateFromStr("stale", "2, 1j, 3");
    presets.AddAndStoreToRegistry(stale);
    // The preset went straight into the list, so the combo box must be filled again before choose
    // can find it.
    v.tree.FillPresetsCombo();
    // A selection from before the attempt. It is expected to be gone afterwards too: a failed
    // preset leaves nothing selected and does not bring back the former choice.
    v.list->GetItem(2)->SetSelected(true);
    v.tree.HandleLoadChannels(v.list.get());

    // The error leaves the handler as an exception, and the checks below describe the state it
    // leaves behind.
    EXPECT_THROW(v.choose("stale"), EQuor);
    EXPECT_EQ(v.reloads, 1); // the tree shows the flags again
    for (int i = 0; i < v.list->Count(); ++i) {
        EXPECT_FALSE(v.list->GetItem(i)->Selected) << i;
        EXPECT_FALSE(v.list->GetItem(i)->JoinSelected) << i;
    }
    EXPECT_EQ(v.tree.cbPresets->currentText(), "<None>");
    EXPECT_EQ(presets.CurrentPreset, nullptr);
}

namespace {

// A presets manager over its own settings store. The manager m is declared last and so destroyed
// first, while the list and the name script it uses still exist.
struct Manager {
    Store store;
    TQuorChanPresetList presets;
    NameScript names;
    std::unique_ptr<TfQuorPresetsManager> m;
    explicit Manager(const QStringList &AStored = {})
    {
        // Registry and section come first, because AddAndStoreToRegistry below writes to them.
        presets.SetRegistry(store.reg.get());
        presets.SetSection(Guid);
        // The presets get the texts "1", "2" and so on in the order given, so Manager g({"x",
        // "y"}) stores "1" under "x" and "2" under "y".
        int id = 1;
        for (const QString &n : AStored) {
            auto p = TQuorChanPreset::CreateFromStr(n, QString::number(id++));
            presets.AddAndStoreToRegistry(p);
        }
        // Created once the list is filled, so the stored presets are in its list box from the
        // start.
        m = std::make_unique<TfQuorPresetsManager>(&presets, nullptr);
        m->AskName = names.fn();
    }
    QStringList items(QListWidget *l) const
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
    // Enabled state of delete, rename, export selected, export all, import selected, import
    // all, save; then open visible, close visible.
    std::vector<bool> state() const
    {
        // isHidden and not isVisible for the last two: in a window that is not shown no child is
        // visible, while isHidden tells whether the button itself was hidden.
        return {m->sbDelete->isEnabled(),         m->sbRename->isEnabled(),    m->sbExportSelected->isEnabled(),
                m->sbExportAll->isEnabled(),      m->sbImportSelected->isEnabled(), m->sbImportAll->isEnabled(),
                m->sbSaveToFile->isEnabled(),     !m->sbOpenFile->isHidden(),  !m->sbCloseImport->isHidden()};
    }
};

} // namespace

TEST(PresetsManager, ConstructorsRefuseMissingPresets)
{
    // The cast picks the constructor that takes only a widget. Without a list of presets neither
    // constructor may produce a manager.
    EXPECT_THROW(TfQuorPresetsManager(static_cast<QWidget *>(nullptr)), EQuorAppView);
    EXPECT_THROW(TfQuorPresetsManager(nullptr, nullptr), EQuorAppView);
}

TEST(PresetsManager, ButtonsFollowTheListsAndTheMode)
{
    Manager empty;
    // With nothing stored and nothing listed, opening a file is all that can be done.
    EXPECT_EQ(empty.state(), std::vector<bool>({false, false, false, false, false, false, false, true, false}));
    EXPECT_EQ(empty.m->lInOutPresets->text(), "Presets prepared for export:");

    Manager g({"b", "a"});
    EXPECT_EQ(g.items(g.m->lbPresets), QStringList({"a", "b"}));
    EXPECT_EQ(g.presets.CurrentPreset->Name(), "a"); // the first one becomes current
    EXPECT_EQ(g.state(), std::vector<bool>({true, true, true, true, false, false, false, true, false}));

    g.m->sbExportSelectedClick();
    g.m->sbExportSelectedClick(); // twice: once in the list
    EXPECT_EQ(g.items(g.m->lbInOutPresets), QStringList({"a"}));
    // The two import buttons are enabled although no file is open: in export mode they take
    // presets out of the export list, as the tooltip below says.
    EXPECT_EQ(g.state(), std::vector<bool>({true, true, true, true, true, true, true, true, false}));
    EXPECT_EQ(g.m->sbImportSelected->toolTip(), "Remove preset from export list");

    g.m->lbPresets->setCurrentRow(1);
    EXPECT_EQ(g.presets.CurrentPreset->Name(), "b");
    // "a" is in the export list already, so only "b" is added.
    g.m->sbExportAllClick();
    EXPECT_EQ(g.items(g.m->lbInOutPresets), QStringList({"a", "b"}));
    g.m->sbImportSelectedClick(); // export mode: removes the current one from the export list
    // Export all had listed two presets, so removing one leaves one.
    EXPECT_EQ(g.m->InOutPresets->Count(), 1);
    g.m->sbImportAllClick();
    EXPECT_EQ(g.items(g.m->lbInOutPresets), QStringList());
    EXPECT_EQ(g.presets.Count(), 2); // the current presets stay
}

TEST(PresetsManager, SavesToANewFileOnlyAndOpensThisDatabasesPresets)
{
    Manager g({"a=1", "b"});
    quortest::ScratchDir dir;
    const QString file = dir.file("out.chp");
    // Saving writes the export list and not the stored presets, so it has to be filled first.
    g.m->sbExportAllClick();
    {
        ScriptedUiSeam seam;
        seam.queueFileName(file);
        g.m->sbSaveToFileClick();
        ASSERT_EQ(seam.fileDialogs.size(), 1u);
        EXPECT_EQ(seam.fileDialogs[0].filter, "Channel's presets files (*.chp)");
        EXPECT_EQ(seam.fileDialogs[0].defaultSuffix, "chp");
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::PresetSaved));
        // The folder of the saved file is remembered in a static member, which outlives this test.
        EXPECT_EQ(QuorAppFolders::FilesFolder, dir.path());
    }
    // The bytes of the first save, to show below that the second attempt left the file alone.
    const QByteArray written = readAll(file);
    {
        ScriptedUiSeam seam;
        seam.queueFileName(file);
        g.m->sbSaveToFileClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::FileAlreadyExists));
        EXPECT_EQ(readAll(file), written);
        // A folder that cannot hold the file: the failure is reported, not a success.
        QFile plain(dir.file("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        // "plain" is a file, so no path below it can be created. This makes the save fail on any
        // platform without touching permissions.
        seam.queueFileName(dir.file("plain/out.chp"));
        g.m->sbSaveToFileClick();
        // The seam collects boxes over its whole life, so the failure is the second one here.
        ASSERT_EQ(seam.boxes.size(), 2u);
        EXPECT_EQ(seam.boxes[1].text, rs(rsid::PresetSaveFailed));
    }

    // Opened while connected to another database: nothing for it.
    Manager other;
    // Another section stands for a connection to another database. The manager shares this list,
    // so it looks for the new section when it opens the file.
    other.presets.SetSection(OtherGuid);
    {
        ScriptedUiSeam seam;
        seam.queueFileName(file);
        other.m->sbOpenFileClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::PresetNoneInFile));
        EXPECT_FALSE(other.m->ImportOpen);
        seam.queueFileName(dir.file("missing.chp"));
        other.m->sbOpenFileClick();
        EXPECT_EQ(seam.boxes.back().text, rs(rsid::FileDoesntExist));
    }

    // Opened for this database: import mode with the file's presets.
    Manager same;
    {
        ScriptedUiSeam seam;
        seam.queueFileName(file);
        same.m->sbOpenFileClick();
        EXPECT_TRUE(seam.boxes.empty());
        EXPECT_TRUE(same.m->ImportOpen);
        // "a=1" comes back as a name, its equals sign not taken for the separator.
        EXPECT_EQ(same.items(same.m->lbInOutPresets), QStringList({"a=1", "b"}));
        EXPECT_EQ(same.m->lInOutPresets->text(), rs(rsid::PresetsOpenedFromFile));
        EXPECT_EQ(same.m->sbImportAll->toolTip(), rs(rsid::PresetImportAllHint));
        // Import mode with no stored presets: only the two import buttons are enabled, and the
        // open button gives way to the close button.
        EXPECT_EQ(same.state(), std::vector<bool>({false, false, false, false, true, true, false, false, true}));
        same.m->show();
        QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
        same.m->grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/presets_manager.png"));
        same.m->sbImportAllClick();
        EXPECT_EQ(same.items(same.m->lbPresets), QStringList({"a=1", "b"}));
        // Written to the settings store at once.
        TQuorChanPresetList reread;
        // A second list over the same store sees only what was really written, not what the
        // manager holds in memory.
        reread.SetRegistry(same.store.reg.get());
        reread.SetSection(Guid);
        reread.LoadFromRegistry();
        EXPECT_EQ(reread.Count(), 2);
        // Exporting while a file is open asks to close it first.
        seam.queueAnswer(UiAnswer::Yes);
        // Answering Yes closes the opened file, and its presets do not stay behind as an export
        // list.
        same.m->sbExportSelectedClick();
        EXPECT_EQ(seam.boxes.back().text, rs(rsid::PresetCloseImportAsk));
        EXPECT_EQ(seam.boxes.back().defaultAnswer, UiAnswer::Yes);
        EXPECT_FALSE(same.m->ImportOpen);
        EXPECT_EQ(same.m->InOutPresets->Count(), 0);
    }

    // A file with a bad entry: reported, the manager stays in export mode with nothing listed.
    QFile bad(dir.file("bad.chp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The valid entry comes first, so a loader that kept what it had read before the error would
    // leave "ok" in the list.
    bad.write(QString("[%1]\nok=1\nbad=1, x\n").arg(Guid).toUtf8());
    bad.close();
    {
        ScriptedUiSeam seam;
        seam.queueFileName(bad.fileName());
        same.m->sbOpenFileClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, rs(rsid::PresetOpenFailed));
        EXPECT_FALSE(same.m->ImportOpen);
        EXPECT_EQ(same.m->InOutPresets->Count(), 0);
    }
}

// A preset file is read whole on the window's thread: one larger than any real collection of
// presets is refused by name before it is read; one at the limit opens.
TEST(PresetsManager, AFileOverTheSizeLimitIsRefusedByNameAndNotRead)
{
    quortest::ScratchDir dir;
    // Builds a valid preset file of exactly ASize bytes, so that the limit can be tested to the
    // byte.
    const auto makeFile = [&](const QString &AName, qint64 ASize) {
        QByteArray text = "[" + Guid.toLatin1() + "]\r\n";
        // Stops within 40 bytes of the target. A line such as "preset 12345=646, 7j" takes 22
        // bytes with its line end, so the last one cannot overshoot and room for the filler
        // remains.
        for (int i = 0; text.size() < ASize - 40; ++i)
            text += "preset " + QByteArray::number(i) + "=" + QByteArray::number(i % 900 + 1) + ", 7j\r\n";
        // A comment line fills the rest without adding a preset. The 3 accounts for the semicolon
        // and the line end.
        text += ";" + QByteArray(ASize - text.size() - 3, 'x') + "\r\n";
        EXPECT_EQ(text.size(), ASize);
        QFile f(dir.file(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // The file is closed, and its text flushed, when f goes out of scope, before the caller
        // uses the name.
        return f.fileName();
    };
    // One byte over the limit, against exactly the limit below: the limit itself is still allowed.
    const QString over = makeFile("over.chp", QuorChpFile::MaxFileBytes + 1);
    const QString at = makeFile("at.chp", QuorChpFile::MaxFileBytes);

    Manager g;
    {
        ScriptedUiSeam seam;
        seam.queueFileName(over);
        g.m->sbOpenFileClick();
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].caption, rs(rsid::Warning));
        EXPECT_TRUE(seam.boxes[0].text.contains(over)) << seam.boxes[0].text.toStdString();
        EXPECT_TRUE(seam.boxes[0].text.contains(QString::number(QuorChpFile::MaxFileBytes)));
        EXPECT_FALSE(g.m->ImportOpen);
        EXPECT_EQ(g.m->InOutPresets->Count(), 0);
    }
    TQuorChanPresetList in;
    // The codec refuses the file by itself too, so the limit does not depend on the manager's
    // button.
    EXPECT_THROW(QuorChpFile::Load(over, Guid, in), std::exception);
    EXPECT_EQ(in.Count(), 0);
    {
        ScriptedUiSeam seam;
        seam.queueFileName(at);
        g.m->sbOpenFileClick();
        EXPECT_TRUE(seam.boxes.empty());
        EXPECT_TRUE(g.m->ImportOpen);
        // Every preset in the file has its own number, so a large count shows that the file was
        // read in full and not cut short.
        EXPECT_GT(g.m->InOutPresets->Count(), 10000);
    }
}

TEST(PresetsManager, ImportOfAnExistingNameAsksForAnotherOne)
{
    Manager g({"x", "y"});
    // Import mode is set up by hand, without a file: the list is filled, the flag set, and
    // RefreshControls brings the window in line with both.
    g.m->InOutPresets->Clear();
    addPreset(*g.m->InOutPresets, "x", "42");
    g.m->ImportOpen = true;
    g.m->RefreshControls();

    ScriptedUiSeam seam;
    seam.queueAnswer(UiAnswer::Ok);
    // The script skips the real name dialog and its trimming, so finding "z" below shows that the
    // manager trims the answer itself.
    g.names.names = {"y", "  z  "};
    g.m->sbImportSelectedClick();
    // The question, then the name dialog: "y" is taken, "z" is free.
    ASSERT_EQ(seam.boxes.size(), 2u);
    EXPECT_EQ(seam.boxes[0].text, "Preset with name \"x\" already exists. Do you want to save with different name.");
    EXPECT_EQ(seam.boxes[0].buttons, UiButtons::OkCancel);
    EXPECT_EQ(seam.boxes[1].text, rs(rsid::PresetNameExists));
    // The refused "y" is offered again, so the user can correct it instead of starting over from
    // "x".
    EXPECT_EQ(g.names.offered, QStringList({"x", "y"}));
    ASSERT_TRUE(g.presets.FindByName("z"));
    EXPECT_EQ(g.presets.FindByName("z")->PresetText(), "42");
    // The stored preset keeps its own text; the import must not overwrite it.
    EXPECT_EQ(g.presets.FindByName("x")->PresetText(), "1");
    EXPECT_EQ(g.items(g.m->lbInOutPresets), QStringList({"x"})); // imported ones stay listed

    // Cancel at the question, or in the name dialog, skips the preset.
    seam.queueAnswer(UiAnswer::Cancel);
    g.m->sbImportSelectedClick();
    seam.queueAnswer(UiAnswer::Ok);
    // With no names queued the script cancels, so the import gets past the question but not past
    // the name.
    g.names.names.clear();
    g.m->sbImportAllClick();
    // Still "x", "y" and "z": neither skipped import added anything.
    EXPECT_EQ(g.presets.Count(), 3);
}

TEST(PresetsManager, RenameAndDelete)
{
    Manager g({"a", "b"});
    ScriptedUiSeam seam;
    // "b" is taken and must be refused with a warning, then "c" goes through.
    g.names.names = {"b", "c"};
    g.m->sbRenameClick();
    EXPECT_EQ(g.names.offered, QStringList({"a", "b"}));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, rs(rsid::PresetNameExists));
    EXPECT_EQ(g.items(g.m->lbPresets), QStringList({"b", "c"}));

    // The list now reads "b", "c", so row 1 is the renamed preset.
    g.m->lbPresets->setCurrentRow(1);
    seam.queueAnswer(UiAnswer::No);
    g.m->sbDeleteClick();
    EXPECT_EQ(seam.boxes.back().text, "Do you realy want to delete preset \"c\"?");
    EXPECT_EQ(seam.boxes.back().defaultAnswer, UiAnswer::No);
    EXPECT_EQ(g.presets.Count(), 2);
    seam.queueAnswer(UiAnswer::Yes);
    g.m->sbDeleteClick();
    EXPECT_EQ(g.items(g.m->lbPresets), QStringList({"b"}));
    // Reads the store afresh, to show that the rename and the deletion both reached it.
    TQuorChanPresetList reread;
    reread.SetRegistry(g.store.reg.get());
    reread.SetSection(Guid);
    reread.LoadFromRegistry();
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.GetItem(0)->Name(), "b");
}

namespace {

// How plainly a tool button's picture stands out: the pixels that differ clearly from the
// button's own background, in brightness or in colour.
int inkOf(QToolButton &AButton)
{
    const QImage img = AButton.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The background is taken from a pixel near the corner, which relies on the picture not
    // reaching that far.
    const QColor bg = img.pixelColor(1, 1);
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Lightness runs from 0 to 255: on a background of 240, a grey of 140 counts and one
            // of 160 does not. The saturation test catches strong colours whose lightness is close
            // to the background's.
            if (std::abs(c.lightness() - bg.lightness()) > 90 || c.hsvSaturation() > 120)
                ++ink;
        }
    return ink;
}

} // namespace

TEST(PresetsManager, TheDeleteButtonLooksEnabledWhenItIs)
{
    Manager g({"a"});
    g.m->show();
    // Lets the pending show and layout events run, so that the buttons are grabbed in their final
    // size and style.
    QCoreApplication::processEvents();
    ASSERT_TRUE(g.m->sbDelete->isEnabled());
    uipics::savePictureOf(*g.m, "presets_manager");
    const int enabled = inkOf(*g.m->sbDelete);
    g.m->sbDelete->setEnabled(false);
    // Taken from the same button after switching it off, so only the state differs. The floor of
    // 10 in the check below asks for more than 20 pixels of ink even if the disabled picture is
    // blank.
    const int disabled = inkOf(*g.m->sbDelete);
    // Enabled, it carries clearly more ink than disabled, and as much as the other buttons' pictures.
    EXPECT_GT(enabled, 2 * std::max(disabled, 10)) << enabled << " " << disabled;
    // Half is enough, since the two pictures have different shapes.
    EXPECT_GE(enabled, inkOf(*g.m->sbRename) / 2) << enabled << " rename " << inkOf(*g.m->sbRename);
}
