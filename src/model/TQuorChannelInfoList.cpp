/*
 * Keeps channel pointers in a vector whose order matters: the binding step pairs an online channel
 * with its next neighbour, and SameChannels compares two lists position by position. Lookups by
 * database id are linear scans that raise when nothing matches, and the field-name lookups go
 * through them. FindFirst and FindNext keep their search state in the list's own fields, so a list
 * runs one search at a time. The selection flags live in the channels themselves, so lists sharing
 * a channel also share its flags.
 */
#include "model/TQuorChannelInfoList.h"

#include "model/QuorExceptions.h"

TQuorChannelInfoList::TQuorChannelInfoList(bool AOwnsObjects) : m_owns(AOwnsObjects) {}

TQuorChannelInfoList::~TQuorChannelInfoList()
{
    Clear();
}

int TQuorChannelInfoList::Add(TQuorChannelInfo *AChannel)
{
    m_items.push_back(AChannel);
    return int(m_items.size()) - 1;
}

// Compares pointers, not ids, and reports a miss with -1, whereas GetIndexByDbIdChannel raises.
int TQuorChannelInfoList::IndexOf(const TQuorChannelInfo *AChannel) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == AChannel)
            return int(i);
    return -1;
}

void TQuorChannelInfoList::Clear()
{
    if (m_owns)
        for (TQuorChannelInfo *c : m_items)
            delete c;
    m_items.clear();
    FindSerial = 0;
    FindIndex = 0;
    FindTypeCode = 0;
}

void TQuorChannelInfoList::Delete(int AIndex)
{
    // at() rejects a bad index, including a negative one that the cast turns into a huge number,
    // before erase could run on an invalid iterator. The pointer is copied first because erase
    // drops it from the list.
    TQuorChannelInfo *c = m_items.at(std::size_t(AIndex));
    m_items.erase(m_items.begin() + AIndex);
    if (m_owns)
        delete c;
}

// Returns the first match if an id occurs twice. It never returns -1, which lets the Get...
// callers index the vector without a check.
int TQuorChannelInfoList::GetIndexByDbIdChannel(int AId) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetDbIdChannel() == AId)
            return int(i);
    throw EQuorAppView(QStringLiteral(
        "Internal error - TQuorChannelInfoList.GetIndexByDbIdChannel - Index of virtual channel not found in dataset."));
}

TQuorChannelInfo *TQuorChannelInfoList::GetByDbIdChannel(int AId) const
{
    return m_items[std::size_t(GetIndexByDbIdChannel(AId))];
}

int TQuorChannelInfoList::GetIndexByDSFieldName(const QString &AFieldName) const
{
    // The id is the integer before the first "_"; a name without one has no id.
    const int p = AFieldName.indexOf(QLatin1Char('_'));
    bool ok = false;
    // "12_val" gives p = 2 and id 12. With p at -1 (no underscore) or 0 (nothing before it) toInt
    // is not called, so ok stays false and the name is rejected.
    const int id = p > 0 ? AFieldName.left(p).toInt(&ok) : 0;
    if (!ok)
        throw EQuorAppView(QStringLiteral(
            "Internal error - TQuorChannelInfoList.GetIndexByDSFieldName - Incorrect column name."));
    return GetIndexByDbIdChannel(id);
}

TQuorChannelInfo *TQuorChannelInfoList::GetByDSFieldName(const QString &AFieldName) const
{
    return m_items[std::size_t(GetIndexByDSFieldName(AFieldName))];
}

QString TQuorChannelInfoList::GetIdsText() const
{
    QString s;
    for (const TQuorChannelInfo *c : m_items) {
        s += QString::number(c->GetDbIdChannel());
        s += QStringLiteral(", ");
    }
    // Drops the separator after the last id; on an empty list there is nothing to chop and the
    // text stays empty.
    s.chop(2);
    return s;
}

// Needs the delivery order intact: the partner is taken by position (i + 1), while the id from
// GetBindOnlineToRec only triggers the binding and appears in the error text. A raise stops the
// loop, and pairs bound before it stay bound.
void TQuorChannelInfoList::BindOnlineChansToRecChans()
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TQuorChannelInfo *c = m_items[i];
        const TDevType dev = c->GetDeviceType();
        if ((dev == 0 || dev == 10 || dev == 11) && c->IsOnline() && c->GetBindOnlineToRec() > 0) {
            // The record twin is delivered right after its online channel.
            if (i + 1 >= m_items.size())
                throw EQuorAppView(QStringLiteral(
                    "TQuorChannelInfoList.BindOnlineChansToRecChans - unable to bind record channel: current channel is last in the list."));
            try {
                c->SetJoinSlave(m_items[i + 1]);
            } catch (const EQuorAppView &e) {
                // Whoever sees this must be able to find the channel in the database.
                throw EQuorAppView(e.message().mid(e.message().indexOf(QLatin1String("TQuorChannelInfo."))) +
                                   QStringLiteral(" Online channel %1 (device %2) is bound to channel %3.")
                                       .arg(c->GetDbIdChannel())
                                       .arg(c->GetSerialNumber())
                                       .arg(c->GetBindOnlineToRec()));
            }
        }
    }
}

// The order counts: the same channels in another order are reported as different.
bool TQuorChannelInfoList::SameChannels(const TQuorChannelInfoList &AList1, const TQuorChannelInfoList &AList2)
{
    if (AList1.Count() != AList2.Count())
        return false;
    for (int i = 0; i < AList1.Count(); ++i) {
        const TQuorChannelInfo *a = AList1.GetItem(i);
        const TQuorChannelInfo *b = AList2.GetItem(i);
        if (a->GetSerialNumber() != b->GetSerialNumber() || a->GetDbIdChannel() != b->GetDbIdChannel())
            return false;
    }
    return true;
}

TQuorChannelInfo *TQuorChannelInfoList::FindFirst(int ASerial, int ATypeCode)
{
    FindSerial = ASerial;
    FindTypeCode = ATypeCode;
    FindIndex = 0;
    return FindNext();
}

TQuorChannelInfo *TQuorChannelInfoList::FindNext()
{
    while (FindIndex >= 0 && FindIndex < Count()) {
        TQuorChannelInfo *c = m_items[std::size_t(FindIndex)];
        // Advanced before the test, so that the next call resumes behind the channel just returned
        // instead of finding it again.
        ++FindIndex;
        if (c->GetSerialNumber() == FindSerial && c->GetChannelTypeCode() == FindTypeCode)
            return c;
    }
    FindIndex = Count();
    return nullptr;
}

TChannelTypeCodeSet TQuorChannelInfoList::GetTypeCodeSet(int ASerial) const
{
    TChannelTypeCodeSet set;
    for (const TQuorChannelInfo *c : m_items)
        if (c->GetSerialNumber() == ASerial) {
            const int code = c->GetChannelTypeCode();
            // bitset::set raises for a position outside the set, so codes below 0 or above 119 are
            // left out.
            if (code >= 0 && code < int(set.size()))
                set.set(std::size_t(code));
        }
    return set;
}

void TQuorChannelInfoList::GetSelection(TSelChIdentArr &AOut) const
{
    AOut.clear();
    for (const TQuorChannelInfo *c : m_items)
        if (c->Selected || (c->IsJoinMaster() && c->JoinSelected))
            AOut.push_back({c->GetDbIdChannel(), c->Selected, c->JoinSelected});
}

TSelChIdentArr TQuorChannelInfoList::GetSelection() const
{
    TSelChIdentArr a;
    GetSelection(a);
    return a;
}

void TQuorChannelInfoList::SetSelection(const TSelChIdentArr &ASelection)
{
    for (TQuorChannelInfo *c : m_items) {
        // Both flags are reset first, so a channel that ASelection does not name ends up
        // unselected. If an id is listed twice, its first entry wins.
        c->SetSelected(false);
        c->SetJoinSelected(false);
        for (const TSelChIdent &s : ASelection)
            if (s.IdVirtualChannel == c->GetDbIdChannel()) {
                c->SetSelected(s.Selected);
                c->SetJoinSelected(s.JoinSelected);  // raises when no longer a join master
                break;
            }
    }
}

// A join master uses up one selection and its slave none: 60 masters with 60 slaves give 60
// selections, not 120.
void TQuorChannelInfoList::SelectFirst100()
{
    ClearSelection();
    int n = 0;
    for (TQuorChannelInfo *c : m_items) {
        if (n >= MaxSelections)
            break;
        if (c->IsJoinMaster()) {
            c->SetJoinSelected(true);
            ++n;
        } else if (!c->IsJoinSlave()) {
            c->SetSelected(true);
            ++n;
        }
    }
}

// Counts flags rather than channels: a join master with both Selected and JoinSelected set adds 2.
int TQuorChannelInfoList::SelectedCount() const
{
    int n = 0;
    for (const TQuorChannelInfo *c : m_items) {
        if (c->Selected)
            ++n;
        if (c->IsJoinMaster() && c->JoinSelected)
            ++n;
    }
    return n;
}

void TQuorChannelInfoList::ClearSelection()
{
    for (TQuorChannelInfo *c : m_items) {
        // Written straight to the fields, bypassing the setters, so the join master check of
        // SetJoinSelected does not come into play for ordinary channels.
        c->Selected = false;
        c->JoinSelected = false;
    }
}
