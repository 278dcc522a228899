/*
 * Builds a tree from a channel list, with a new root wherever the serial number changes, and keeps
 * each node's state in item data roles. A load fills the tree with its signals blocked, opens the
 * devices and then looks for the node that was current before, known by type, serial number and
 * channel id. The number of a node's picture doubles as its type, so ChannelPictureIndex, AddNode
 * and GetNodeType must agree on the ranges. Reload, order and current-node changes leave through
 * optional callbacks.
 */
#include "ui/viewer/TfrQuorChannelTree.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/SlotGuard.h"
#include "ui/QuorGuiUtils.h"
#include "ui/QuorUiImages.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Paints a node's check-state picture left of its own picture, where the tree view of the
// original platform put its state images.
class StateImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // State 0, which is also what a missing role gives, draws no picture, but the row still moves
    // right by the same 18 pixels so that labels stay aligned.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int state = index.data(StateIndexRole).toInt();
        QStyleOptionViewItem o(option);
        if (state > 0) {
            const QPixmap pm = QuorUiImages::StatePicture(state);
            p->drawPixmap(option.rect.left() + 1, option.rect.center().y() - 7, pm);
        }
        o.rect.setLeft(o.rect.left() + 18);
        QStyledItemDelegate::paint(p, o, index);
    }
    // Adds back the 18 pixels that paint takes from the left, else long labels would be cut short;
    // the least height of 18 leaves room for the state picture.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return QSize(s.width() + 18, std::max(s.height(), 18));
    }
};

} // namespace

TfrQuorChannelTree::TfrQuorChannelTree(QWidget *AParent) : QWidget(AParent)
{
    setObjectName("frChannelTree");
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pTools = new QWidget(this);
    pTools->setFixedHeight(33);
    auto *tl = new QHBoxLayout(pTools);
    tl->setContentsMargins(5, 4, 5, 4);
    sbRefresh = MakeGlyphToolButton(
        pTools, "sbRefresh",
        tr("Refresh devices - channels tree\n(It recreates the tree with actual data from database)\n \n"
           "Note: Displayed history data will be clossed.\n\n"
           "Note2: Blinking of the button guides you to press it.\n"
           "  (Program has detected that some alteration of devices-channels in the database occured)"),
        "refresh_0");
    sbExpand = MakeGlyphToolButton(pTools, "sbExpand", tr("Expand all devices"), "expand");
    sbCollapse = MakeGlyphToolButton(pTools, "sbCollapse", tr("Collapse all devices"), "collapse");
    cbTreeOrder = new QComboBox(pTools);
    cbTreeOrder->setObjectName("cbTreeOrder");
    cbTreeOrder->addItems({tr("order by serial number"), tr("order by name")});
    // As wide as its longest item (a translation may be longer still), never narrower than
    // the list's usual width.
    cbTreeOrder->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The least width is what the longest item needs, so that a narrow column or window
    // cannot squeeze it into "order by serial nu".
    cbTreeOrder->setMinimumWidth(std::max(133, cbTreeOrder->sizeHint().width()));
    tl->addWidget(sbRefresh);
    tl->addWidget(sbExpand);
    tl->addWidget(sbCollapse);
    tl->addStretch(1);
    tl->addWidget(cbTreeOrder);
    root->addWidget(pTools);

    tvChannels = new QTreeWidget(this);
    tvChannels->setObjectName("tvChannels");
    tvChannels->setHeaderHidden(true);
    tvChannels->setColumnCount(1);
    tvChannels->setIndentation(35);
    tvChannels->setIconSize(QSize(24, 13));
    tvChannels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvChannels->setItemDelegate(new StateImageDelegate(tvChannels));
    tvChannels->setExpandsOnDoubleClick(true);
    // Keep the selection visible while the tree has no focus.
    QPalette pal = tvChannels->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    tvChannels->setPalette(pal);
    root->addWidget(tvChannels, 1);

    tmrRefreshHighlight = new QTimer(this);
    tmrRefreshHighlight->setInterval(750);

    // Turns a member function without arguments into a slot run through SlotGuard; as the lambda
    // takes no arguments, connect drops those of the signal.
    const auto g = [this](void (TfrQuorChannelTree::*f)()) {
        return [this, f] { SlotGuard::run([this, f] { (this->*f)(); }); };
    };
    connect(sbRefresh, &QToolButton::clicked, this, g(&TfrQuorChannelTree::sbRefreshClick));
    connect(sbExpand, &QToolButton::clicked, this, g(&TfrQuorChannelTree::sbExpandClick));
    connect(sbCollapse, &QToolButton::clicked, this, g(&TfrQuorChannelTree::sbCollapseClick));
    connect(cbTreeOrder, &QComboBox::activated, this, g(&TfrQuorChannelTree::cbTreeOrderClick));
    connect(tmrRefreshHighlight, &QTimer::timeout, this, g(&TfrQuorChannelTree::tmrRefreshHighlightTimer));
    connect(tvChannels, &QTreeWidget::currentItemChanged, this, g(&TfrQuorChannelTree::tvChannelsChange));
}

TfrQuorChannelTree::~TfrQuorChannelTree() = default;

// The number also tells GetNodeType what the node is: the offsets keep records at 14..16, online
// channels at 17..19 and joins at 20..22. dtRqBin gives 15 as a record, 15 + 3 = 18 online and 15
// + 6 = 21 as a join. The dtSens and dtLogger types have one fixed picture and ignore AKind.
int TfrQuorChannelTree::ChannelPictureIndex(int ADataType, int AKind)
{
    // Offsets from the record picture: join +6, online +3.
    const int kindOffset = AKind == 0 ? 6 : AKind == 1 ? 3 : 0;
    switch (ADataType) {
    case dtRqAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg: return 14 + kindOffset;
    case dtRqBin: case dtMulBin: case dtTarnBin: return 15 + kindOffset;
    case dtRqAlrm: case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm: return 16 + kindOffset;
    case dtSensAnlg: return 17;
    case dtSensAlrm: return 16;
    case dtSensBin: return 18;
    case dtLoggerAnlg: return 14;
    case dtLoggerBin: return 15;
    default: return -1;
    }
}

TQuorChannelInfo *TfrQuorChannelTree::NodeChannel(const QTreeWidgetItem *ANode)
{
    return ANode ? static_cast<TQuorChannelInfo *>(ANode->data(0, ChannelRole).value<void *>()) : nullptr;
}

int TfrQuorChannelTree::NodeLevel(const QTreeWidgetItem *ANode)
{
    int level = 0;
    for (const QTreeWidgetItem *p = ANode ? ANode->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// The item is attached to its parent on creation, because NodeLevel, and through it the colour and
// the state picture, depends on its place in the tree. Unchecked is picture 1 on levels 0 and 1
// and picture 4 on level 2.
QTreeWidgetItem *TfrQuorChannelTree::AddNode(QTreeWidgetItem *AParent, const QString &ACaption,
                                             TQuorChannelInfo *AChannel, int AImageIndex)
{
    auto *item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(tvChannels);
    item->setText(0, ACaption);
    item->setData(0, ChannelRole, QVariant::fromValue<void *>(AChannel));
    item->setData(0, ImageIndexRole, AImageIndex);
    item->setIcon(0, QIcon(QuorUiImages::NodePicture(AImageIndex)));
    if (NodeLevel(item) > 1)
        item->setForeground(0, QColor(216, 119, 54));
    SetNodeState(item, StateUnchecked, false);
    return item;
}

void TfrQuorChannelTree::SetStateIndex(QTreeWidgetItem *ANode, int AIndex)
{
    ANode->setData(0, StateIndexRole, AIndex);
}

namespace {

// Which channel a rebuild failed on, for the error the user sees.
QString ChannelNamed(const TQuorChannelInfo &AChannel)
{
    return QStringLiteral(" (device %1, channel id %2)").arg(AChannel.GetSerialNumber()).arg(AChannel.GetDbIdChannel());
}

} // namespace

// Expects the channels of one device next to each other and a record twin right behind its join
// master. The nodes hold pointers to the list's channels, so these must stay alive until the next
// load. A null list leaves the tree as it is; an unknown device type, data type or a wrong twin
// throws.
void TfrQuorChannelTree::HandleLoadChannels(TQuorChannelInfoList *AList)
{
    if (!AList)
        return;
    {
        // clear would otherwise emit currentItemChanged, and tvChannelsChange would then reset the
        // recorded node that GoToLastCurrent needs below. The tree's model is not blocked, so the
        // view still learns of the new rows.
        const QSignalBlocker block(tvChannels);
        ChanList = AList;
        tvChannels->clear();
        QTreeWidgetItem *dev = nullptr;
        int devSerial = 0;
        const int n = AList->Count();
        for (int i = 0; i < n; ++i) {
            TQuorChannelInfo *ch = AList->GetItem(i);
            // The test for a null dev opens the first root even when the first serial number
            // equals the initial 0.
            if (!dev || ch->GetSerialNumber() != devSerial) {
                const int devType = ch->GetDeviceType();
                if (devType < 0 || devType > 12)
                    throw EQuorAppView(QStringLiteral("[internal] TfrQuorChannelTree.HandleLoadChannels - unknown DeviceType") +
                                       ChannelNamed(*ch));
                // The root carries the device's first channel, which is enough for its serial
                // number; device types 0..12 become pictures 1..13.
                dev = AddNode(nullptr, ch->GetDeviceText(), ch, devType + 1);
                devSerial = ch->GetSerialNumber();
            }
            const int type = ch->GetDataType();
            if (ChannelPictureIndex(type, 2) < 0)
                throw EQuorAppView(QStringLiteral("[internal] TfrQuorChannelTree.HandleLoadChannels - unknown DataType") +
                                   ChannelNamed(*ch));
            if (ch->IsJoinMaster()) {
                TQuorChannelInfo *twin = i + 1 < n ? AList->GetItem(i + 1) : nullptr;
                if (!twin || ch->JoinSlave != twin || twin->IsOnline())
                    throw EQuorAppView(QStringLiteral("[internal] TfrQuorChannelTree.HandleLoadChannels - Binded record channel doesn't exists for current online one.") +
                                       ChannelNamed(*ch));
                // The join node and its online child carry the same channel, so a search has to
                // compare the node type as well.
                QTreeWidgetItem *join = AddNode(dev, ch->GetChannelText(), ch, ChannelPictureIndex(type, 0));
                AddNode(join, ch->GetChannelCaption(), ch, ChannelPictureIndex(type, 1));
                AddNode(join, twin->GetChannelCaption(), twin, ChannelPictureIndex(twin->GetDataType(), 2));
                // The twin is already shown as the join's second child; skipping it keeps it from
                // appearing again as a channel of its own. With a master at 4 and its twin at 5,
                // the loop goes on at 6.
                ++i;
            } else {
                AddNode(dev, ch->GetChannelText(), ch, ChannelPictureIndex(type, ch->IsOnline() ? 1 : 2));
            }
        }
    }
    sbExpandClick();
    tvChannels->scrollToTop();
    GoToLastCurrent();
}

void TfrQuorChannelTree::SetControlsEnabled(bool AEnabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{sbRefresh, sbExpand, sbCollapse, tvChannels, cbTreeOrder})
        w->setEnabled(AEnabled);
}

void TfrQuorChannelTree::HandleChannelListChecked(bool ASame)
{
    if (ASame)
        StopHighlight();
    else
        StartHighlight();
}

// Starts at glyph 0, so the first tick after 750 ms still shows refresh_0 and the second, at 1500
// ms, shows refresh_1. On a running timer, start begins the interval anew.
void TfrQuorChannelTree::StartHighlight()
{
    GlyphIndex = 0;
    tmrRefreshHighlight->start();
}

// The blinking may end on refresh_1, so the resting picture is put back by hand.
void TfrQuorChannelTree::StopHighlight()
{
    tmrRefreshHighlight->stop();
    GlyphIndex = 0;
    sbRefresh->setIcon(QuorUiImages::Glyph("refresh_0"));
    sbRefresh->setProperty("glyphIndex", 0);
}

void TfrQuorChannelTree::tmrRefreshHighlightTimer()
{
    sbRefresh->setIcon(QuorUiImages::Glyph(GlyphIndex == 0 ? "refresh_0" : "refresh_1"));
    sbRefresh->setProperty("glyphIndex", GlyphIndex);
    GlyphIndex = (GlyphIndex + 1) % 2;
}

bool TfrQuorChannelTree::IsCurrent() const
{
    return tvChannels->currentItem() != nullptr;
}

TQuorChannelInfo *TfrQuorChannelTree::GetCurrentChannel() const
{
    return NodeChannel(tvChannels->currentItem());
}

TChanTreeNodeType TfrQuorChannelTree::GetCurrentType() const
{
    if (!IsCurrent())
        throw EQuorAppView(QStringLiteral("TfrQuorChannelTree.GetCurrentType: IsCurrent = False."));
    return GetNodeType(tvChannels->currentItem());
}

// Reads the type from the picture number, in the ranges that HandleLoadChannels and
// ChannelPictureIndex hand out. A null node counts as picture 0 and throws like a number outside
// 1..22.
TChanTreeNodeType TfrQuorChannelTree::GetNodeType(const QTreeWidgetItem *ANode) const
{
    const int img = ANode ? ANode->data(0, ImageIndexRole).toInt() : 0;
    if (img >= 1 && img <= 13)
        return ntDev;
    if (img >= 20 && img <= 22)
        return ntJoin;
    if (img >= 14 && img <= 19)
        return ntChan;
    throw EQuorAppView(QStringLiteral("TfrQuorChannelTree.GetNodeType: Unknown tvChannels.Selected.ImageIndex."));
}

// Picks the picture by level: a device has 1 unchecked, 2 checked and 3 mixed; the level below has
// 1 and 2, or 6 and 7 when part of a join is selected; a channel under a join has 4 and 5.
// StateBoth below a device leaves the index at 0 and throws. APartSelected matters on level 1
// alone.
void TfrQuorChannelTree::SetNodeState(QTreeWidgetItem *ANode, TNodeCheckState AState, bool APartSelected)
{
    const int level = NodeLevel(ANode);
    int index = 0;
    switch (level) {
    case 0: index = AState == StateUnchecked ? 1 : AState == StateChecked ? 2 : 3; break;
    case 1:
        if (AState != StateBoth)
            index = APartSelected ? (AState == StateChecked ? 7 : 6) : (AState == StateChecked ? 2 : 1);
        break;
    case 2:
        if (AState != StateBoth)
            index = AState == StateChecked ? 5 : 4;
        break;
    default: throw EQuor(QStringLiteral("TfrQuorChannelTree.SetNodeState - Unknown ANode level"));
    }
    if (index == 0)
        throw EQuor(QStringLiteral("TfrQuorChannelTree.SetNodeState - State none was assinged. Most probable due to StateBoth cannot be accesed for any other node then Device."));
    SetStateIndex(ANode, index);
}

// Pictures 2, 5 and 7 are the checked ones. A mixed device (3) and an unchecked join with a chosen
// part (6) count as unchecked.
bool TfrQuorChannelTree::IsNodeChecked(const QTreeWidgetItem *ANode) const
{
    const int s = ANode ? ANode->data(0, StateIndexRole).toInt() : 0;
    return s == 2 || s == 5 || s == 7;
}

// Remembers the node by values, not by pointer, because a reload deletes the items. With no
// current node the serial of -1 makes GoToLastCurrent do nothing. OnCurrentChanged is called in
// both cases.
void TfrQuorChannelTree::tvChannelsChange()
{
    QTreeWidgetItem *cur = tvChannels->currentItem();
    TQuorChannelInfo *ch = NodeChannel(cur);
    if (cur && ch) {
        LastCurrentType = GetNodeType(cur);
        LastCurrentSerial = ch->GetSerialNumber();
        LastCurrentChanId = ch->GetDbIdChannel();
    } else {
        LastCurrentType = ntDev;
        LastCurrentSerial = -1;
        LastCurrentChanId = -1;
    }
    if (OnCurrentChanged)
        OnCurrentChanged(this);
}

// A device is matched by serial number alone, since its root carries whichever channel comes
// first; other nodes need type, serial number and channel id. If the node is gone, nothing is made
// current and the record stays for a later load.
void TfrQuorChannelTree::GoToLastCurrent()
{
    const bool recorded = LastCurrentType == ntDev ? LastCurrentSerial >= 0
                                                   : LastCurrentSerial >= 0 && LastCurrentChanId >= 0;
    if (!recorded)
        return;
    QTreeWidgetItem *found = nullptr;
    {
        const QSignalBlocker block(tvChannels);
        const auto matches = [this](QTreeWidgetItem *node, TChanTreeNodeType type) {
            TQuorChannelInfo *c = NodeChannel(node);
            return GetNodeType(node) == type && c && c->GetSerialNumber() == LastCurrentSerial &&
                   c->GetDbIdChannel() == LastCurrentChanId;
        };
        for (int d = 0; d < tvChannels->topLevelItemCount() && !found; ++d) {
            QTreeWidgetItem *dev = tvChannels->topLevelItem(d);
            if (LastCurrentType == ntDev) {
                TQuorChannelInfo *c = NodeChannel(dev);
                if (c && c->GetSerialNumber() == LastCurrentSerial)
                    found = dev;
                continue;
            }
            for (int k = 0; k < dev->childCount() && !found; ++k) {
                QTreeWidgetItem *node = dev->child(k);
                if (matches(node, LastCurrentType)) {
                    found = node;
                } else if (LastCurrentType == ntChan && GetNodeType(node) == ntJoin) {
                    // A channel can also sit under a join that does not match itself. For a record
                    // twin with id 11 under a join with id 10, the second child is found.
                    for (int j = 0; j < node->childCount() && !found; ++j) {
                        QTreeWidgetItem *sub = node->child(j);
                        if (GetNodeType(sub) != ntChan)
                            throw EQuorAppView(QStringLiteral("TfrQuorChannelTree.GoToLastCurrent - 3th level can contains only ctChan!"));
                        if (matches(sub, ntChan))
                            found = sub;
                    }
                }
            }
        }
    }
    // Done after the blocker is gone, so that currentItemChanged reaches tvChannelsChange and
    // through it OnCurrentChanged.
    if (found)
        tvChannels->setCurrentItem(found);
}

void TfrQuorChannelTree::sbRefreshClick()
{
    StopHighlight();
    if (OnReloadChannels)
        OnReloadChannels(this);
}

// Opens the devices but leaves the joins below them closed. Signals are blocked meanwhile, so a
// selected node is reported once, by hand, at the end.
void TfrQuorChannelTree::sbExpandClick()
{
    {
        const QSignalBlocker block(tvChannels);
        tvChannels->expandAll();
        for (int d = 0; d < tvChannels->topLevelItemCount(); ++d) {
            QTreeWidgetItem *dev = tvChannels->topLevelItem(d);
            for (int k = 0; k < dev->childCount(); ++k)
                dev->child(k)->setExpanded(false);
        }
    }
    // Only for a selected node: right after a rebuild nothing is selected, and the node
    // recorded before must survive until GoToLastCurrent has found it again.
    if (tvChannels->currentItem())
        tvChannelsChange();
}

void TfrQuorChannelTree::sbCollapseClick()
{
    {
        const QSignalBlocker block(tvChannels);
        tvChannels->expandAll();
        tvChannels->collapseAll();
    }
    if (tvChannels->currentItem())
        tvChannelsChange();
}

void TfrQuorChannelTree::cbTreeOrderClick()
{
    // The new order, 1 for by name and otherwise 0, is passed on before the reload is asked for,
    // so that the list can come back in that order.
    if (OnOrderChanged)
        OnOrderChanged(cbTreeOrder->currentIndex() == 1 ? 1 : 0);
    sbRefreshClick();
}
