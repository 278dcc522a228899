/*
 * Lets the user choose channels by click or Space and keeps the channels' flags, the nodes' state
 * pictures and the listener to OnSelectionChanged in step. A toggle runs through
 * ChangeChannelState, which changes the flag, then the node's picture, then that of its device,
 * and ends in DoStateChanged. A load goes the other way and sets the pictures from the flags.
 * Select all and unselect all touch the flags and leave the pictures to the reload they ask for. A
 * join has its own flag, JoinSelected, apart from the Selected flags of its children.
 */
#include "ui/viewer/TfrQuorChannelTreeSelector.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/QuorGuiUtils.h"
#include "ui/QuorUiImages.h"
#include "ui/viewer/TfQuorChannelTreeExtraInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>

TfrQuorChannelTreeSelector::TfrQuorChannelTreeSelector(QWidget *AParent) : TfrQuorChannelTree(AParent)
{
    auto make = [this](const char *name, const QString &hint, const char *glyph) {
        return MakeGlyphToolButton(pTools, name, hint, QString::fromLatin1(glyph));
    };
    sbCheckAll = make("sbCheckAll", tr("Select all channels\n\nNote: Maximally 100 channels can be selected."), "check_all");
    sbUncheckAll = make("sbUncheckAll", tr("Unselect all"), "uncheck_all");
    auto *tl = static_cast<QHBoxLayout *>(pTools->layout());
    // Collapse sits at 2 behind refresh and expand, so the new buttons land at 3 and 4, ahead of
    // the stretch.
    const int after = tl->indexOf(sbCollapse) + 1;
    tl->insertWidget(after, sbCheckAll);
    tl->insertWidget(after + 1, sbUncheckAll);

    // The selection shows only while the tree has the focus here.
    QPalette pal = tvChannels->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    tvChannels->setPalette(pal);
    // Mouse events of an item view go to its viewport and key events to the view itself, hence two
    // filters.
    tvChannels->viewport()->installEventFilter(this);
    tvChannels->installEventFilter(this);

    connect(sbCheckAll, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbCheckAllClick(); }); });
    connect(sbUncheckAll, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbUncheckAllClick(); }); });

    OnShowDeviceInfo = [this](TQuorChannelInfo *ch, const QPoint &pos) {
        TfQuorChannelTreeExtraInfo dlg(ch, this);
        dlg.adjustSize();
        dlg.move(TfQuorChannelTreeExtraInfo::PlaceNear(pos, dlg.frameGeometry().size(),
                                                        TfQuorChannelTreeExtraInfo::DesktopRect(pos)));
        dlg.exec();
    };
}

void TfrQuorChannelTreeSelector::DoStateChanged()
{
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TfrQuorChannelTreeSelector::ShowLimitWarning()
{
    uiSeam().warning(this, rs(rsid::Warning), rs(rsid::MaxChannelsSelected));
}

bool TfrQuorChannelTreeSelector::JoinPartSelected(const QTreeWidgetItem *AJoinNode) const
{
    for (int i = 0; i < AJoinNode->childCount(); ++i) {
        TQuorChannelInfo *c = NodeChannel(AJoinNode->child(i));
        if (c && c->Selected)
            return true;
    }
    return false;
}

// The limit is checked before each child, so the device may end up partly selected: with a limit
// of 100 and 98 chosen, two more single channels fit, the next child brings one warning and the
// loop ends. Selecting a join sets its own flag alone, while unselecting also clears its children.
void TfrQuorChannelTreeSelector::ChangeDeviceState(QTreeWidgetItem *ADevice, bool ANewState)
{
    try {
        for (int k = 0; k < ADevice->childCount(); ++k) {
            QTreeWidgetItem *child = ADevice->child(k);
            if (ANewState && ChanList && ChanList->SelectedCount() >= TQuorChannelInfoList::MaxSelections) {
                ShowLimitWarning();
                break;
            }
            TQuorChannelInfo *ch = NodeChannel(child);
            const TChanTreeNodeType t = GetNodeType(child);
            if (t == ntJoin) {
                ch->SetJoinSelected(ANewState);
                if (!ANewState) {
                    // The children are cleared before the join is drawn, so that JoinPartSelected
                    // finds nothing chosen and the join gets picture 1.
                    for (int j = 0; j < child->childCount(); ++j) {
                        NodeChannel(child->child(j))->SetSelected(false);
                        SetNodeState(child->child(j), StateUnchecked, false);
                    }
                }
                SetNodeState(child, ANewState ? StateChecked : StateUnchecked, JoinPartSelected(child));
            } else if (t == ntChan) {
                ch->SetSelected(ANewState);
                SetNodeState(child, ANewState ? StateChecked : StateUnchecked, false);
            } else {
                throw EQuor(QStringLiteral("TfrQuorChannelTreeForViewer.ChangeChannelState - 2nd level can contain ntChan or ntJoin type only."));
            }
        }
    } catch (...) {
        // Children changed before the error keep their new state, so the device's picture is
        // brought in line with them before the error goes on.
        EvalDeviceCheckState(ADevice);
        throw;
    }
    EvalDeviceCheckState(ADevice);
}

void TfrQuorChannelTreeSelector::ChangeChannelState(QTreeWidgetItem *ANode)
{
    if (!ANode)
        return;
    if (OnBeforeStateChange)
        OnBeforeStateChange(this);
    // Whatever way the toggle ends, the kernel is told that the selection may have changed.
    try {
        // A mixed device counts as unchecked, so its toggle selects what is left rather than
        // clearing it.
        const bool newState = !IsNodeChecked(ANode);
        if (newState && ChanList && ChanList->SelectedCount() >= TQuorChannelInfoList::MaxSelections) {
            ShowLimitWarning();
        } else {
            TQuorChannelInfo *ch = NodeChannel(ANode);
            const TChanTreeNodeType type = GetNodeType(ANode);
            if (type == ntDev) {
                ChangeDeviceState(ANode, newState);
            } else if (type == ntJoin || type == ntChan) {
                if (type == ntJoin) {
                    ch->SetJoinSelected(newState);
                    SetNodeState(ANode, newState ? StateChecked : StateUnchecked, JoinPartSelected(ANode));
                } else {
                    if (!ANode->parent())
                        throw EQuor(QStringLiteral("TfrQuorChannelTreeForViewer.ChangeChannelState - ntChan, ntJoin must have any parent."));
                    ch->SetSelected(newState);
                    SetNodeState(ANode, newState ? StateChecked : StateUnchecked, false);
                    QTreeWidgetItem *parent = ANode->parent();
                    // The join's own flag is unchanged, but its picture shows whether a part is
                    // chosen: the first child selected under an unchecked join turns picture 1
                    // into 6.
                    if (GetNodeType(parent) == ntJoin) {
                        TQuorChannelInfo *master = NodeChannel(parent);
                        SetNodeState(parent, master->JoinSelected ? StateChecked : StateUnchecked,
                                     JoinPartSelected(parent));
                    }
                }
                QTreeWidgetItem *dev = ANode->parent();
                while (dev && GetNodeType(dev) != ntDev)
                    dev = dev->parent();
                if (!dev)
                    throw EQuor(QStringLiteral("TfrQuorChannelTreeForViewer.ChangeChannelState - ntChan, ntJoin must have ntDev somewhere in parent."));
                EvalDeviceCheckState(dev);
            } else {
                throw EQuor(QStringLiteral("TfrQuorChannelTreeForViewer.ChangeChannelState - Unknown node type."));
            }
        }
    } catch (...) {
        DoStateChanged();
        throw;
    }
    DoStateChanged();
}

// Works from the pictures of the nodes below, so these must be set first. A checked join with no
// chosen child still counts as fully checked, giving 2 if it is alone; an unchecked join with one
// chosen child clears both marks and gives 3. A device without children is handled apart, as the
// loop would leave allChecked true.
void TfrQuorChannelTreeSelector::EvalDeviceCheckState(QTreeWidgetItem *ADeviceNode)
{
    if (!ADeviceNode || GetNodeType(ADeviceNode) != ntDev)
        throw EQuor(QStringLiteral("TfrQuorChannelTreeForViewer.EvalDeviceCheckState - paramemeer ADeviceNode is not ntDev type."));
    if (ADeviceNode->childCount() == 0) {
        SetNodeState(ADeviceNode, StateUnchecked, false);
        return;
    }
    bool allChecked = true;
    bool noneChecked = true;
    const std::function<void(QTreeWidgetItem *)> visit = [&](QTreeWidgetItem *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *c = node->child(i);
            const bool checked = IsNodeChecked(c);
            // A channel under a join need not be chosen when its join is.
            if (!checked && GetNodeType(node) != ntJoin)
                allChecked = false;
            if (checked)
                noneChecked = false;
            visit(c);
        }
    };
    visit(ADeviceNode);
    SetNodeState(ADeviceNode, allChecked ? StateChecked : noneChecked ? StateUnchecked : StateBoth, false);
}

// JoinPartSelected reads the flags of the children, not their pictures, so the join can be drawn
// before them.
void TfrQuorChannelTreeSelector::SetFromFlags(QTreeWidgetItem *ANode)
{
    TQuorChannelInfo *ch = NodeChannel(ANode);
    if (!ch)
        return;
    if (GetNodeType(ANode) == ntJoin) {
        SetNodeState(ANode, ch->JoinSelected ? StateChecked : StateUnchecked, JoinPartSelected(ANode));
        for (int j = 0; j < ANode->childCount(); ++j)
            SetFromFlags(ANode->child(j));
    } else {
        SetNodeState(ANode, ch->Selected ? StateChecked : StateUnchecked, false);
    }
}

// The base load creates the nodes unchecked; the flags are put on them afterwards, children before
// their device, because EvalDeviceCheckState reads the children's pictures. A finished load is
// reported even when the selection is the same; a null list ends without a report.
void TfrQuorChannelTreeSelector::HandleLoadChannels(TQuorChannelInfoList *AList)
{
    if (!AList)
        return;
    TfrQuorChannelTree::HandleLoadChannels(AList);
    for (int d = 0; d < tvChannels->topLevelItemCount(); ++d) {
        QTreeWidgetItem *dev = tvChannels->topLevelItem(d);
        for (int k = 0; k < dev->childCount(); ++k)
            SetFromFlags(dev->child(k));
        EvalDeviceCheckState(dev);
    }
    tvChannels->viewport()->update();
    DoStateChanged();
}

void TfrQuorChannelTreeSelector::SetControlsEnabled(bool AEnabled)
{
    TfrQuorChannelTree::SetControlsEnabled(AEnabled);
    sbCheckAll->setEnabled(AEnabled);
    sbUncheckAll->setEnabled(AEnabled);
}

// Sets the box without OnOrderChanged or a reload; a value other than 1 selects entry 0.
void TfrQuorChannelTreeSelector::SetTreeOrder(int AOrder)
{
    const QSignalBlocker block(cbTreeOrder);
    cbTreeOrder->setCurrentIndex(AOrder == 1 ? 1 : 0);
}

// Above the limit the warning is shown and the selection still goes on with SelectFirst100. The
// pictures follow with the reload.
void TfrQuorChannelTreeSelector::sbCheckAllClick()
{
    if (!ChanList)
        return;
    if (ChanList->Count() > TQuorChannelInfoList::MaxSelections)
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::MaxChannelsFirst100));
    ChanList->SelectFirst100();
    if (OnReloadChannels)
        OnReloadChannels(this);
}

void TfrQuorChannelTreeSelector::sbUncheckAllClick()
{
    if (!ChanList)
        return;
    ChanList->ClearSelection();
    if (OnReloadChannels)
        OnReloadChannels(this);
}

// Must match where StateImageDelegate draws the picture: 1 pixel from the left and 7 above the
// middle. In a row of height 18 from y = 0 the middle is 8, so the square covers y 1..16.
QRect TfrQuorChannelTreeSelector::StateRect(const QTreeWidgetItem *ANode) const
{
    const QRect r = tvChannels->visualItemRect(ANode);
    return QRect(r.left() + 1, r.center().y() - 7, 16, 16);
}

// Sees Space and mouse releases ahead of the tree. Space is swallowed so that the tree does not
// act on it too, while mouse events go on to the base class.
bool TfrQuorChannelTreeSelector::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == tvChannels && AEvent->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Space) {
            SlotGuard::run([this] { ChangeChannelState(tvChannels->currentItem()); });
            return true;
        }
    } else if (AWatched == tvChannels->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(AEvent);
        const QPoint pos = me->position().toPoint();
        QTreeWidgetItem *hit = tvChannels->itemAt(pos);
        // Compares with the current node, so a release over another node toggles nothing.
        if (me->button() == Qt::LeftButton && hit && hit == tvChannels->currentItem()) {
            SlotGuard::run([&] {
                const QRect state = StateRect(hit);
                bool on = state.contains(pos);
                // For a join or a channel, its picture and label count too.
                if (!on && GetNodeType(hit) != ntDev) {
                    const QRect row = tvChannels->visualItemRect(hit);
                    // Reaches from the picture's left edge to the end of the row, so a click on
                    // the indent does not toggle; a device reacts on its picture alone.
                    on = pos.x() >= state.left() && row.contains(pos);
                }
                if (on)
                    ChangeChannelState(hit);
            });
        } else if (me->button() == Qt::RightButton && me->modifiers() == Qt::NoModifier && hit) {
            SlotGuard::run([&] {
                if (GetNodeType(hit) == ntDev && OnShowDeviceInfo)
                    OnShowDeviceInfo(NodeChannel(hit), me->globalPosition().toPoint());
            });
        }
    }
    return TfrQuorChannelTree::eventFilter(AWatched, AEvent);
}
