#pragma once
// The channels of one load in the order the database delivered them, with the lookups, the
// join binding, the searches and the selection (at most 100 selections) that the kernel, the
// tree, the presets and the loaders use.
#include "model/TQuorChannelInfo.h"

#include <QString>
#include <bitset>
#include <memory>
#include <vector>

using TChannelTypeCodeSet = std::bitset<120>;

class TQuorChannelInfoList {
public:
    // Most selections may hold this many flags (one Selected or one JoinSelected each).
    static constexpr int MaxSelections = 100;

    explicit TQuorChannelInfoList(bool AOwnsObjects = true);
    ~TQuorChannelInfoList();
    TQuorChannelInfoList(const TQuorChannelInfoList &) = delete;
    TQuorChannelInfoList &operator=(const TQuorChannelInfoList &) = delete;

    bool OwnsObjects() const { return m_owns; }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    // Appends; an owning list takes the object over. Returns the index.
    int Add(TQuorChannelInfo *AChannel);
    int Add(std::unique_ptr<TQuorChannelInfo> AChannel) { return Add(AChannel.release()); }
    TQuorChannelInfo *GetItem(int AIndex) const { return m_items.at(std::size_t(AIndex)); }
    TQuorChannelInfo *operator[](int AIndex) const { return GetItem(AIndex); }
    int IndexOf(const TQuorChannelInfo *AChannel) const;
    // Removes every channel (freeing them when owning) and resets the search.
    void Clear();
    // Removes one channel (freeing it when owning).
    void Delete(int AIndex);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    int GetIndexByDbIdChannel(int AId) const;
    TQuorChannelInfo *GetByDbIdChannel(int AId) const;
    int GetIndexByDSFieldName(const QString &AFieldName) const;
    TQuorChannelInfo *GetByDSFieldName(const QString &AFieldName) const;
    // "12, 15, 3": the channel filter of the select procedures.
    QString GetIdsText() const;
    void BindOnlineChansToRecChans();
    static bool SameChannels(const TQuorChannelInfoList &AList1, const TQuorChannelInfoList &AList2);

    TQuorChannelInfo *FindFirst(int ASerial, int ATypeCode);
    TQuorChannelInfo *FindNext();
    TChannelTypeCodeSet GetTypeCodeSet(int ASerial) const;

    void GetSelection(TSelChIdentArr &AOut) const;
    TSelChIdentArr GetSelection() const;
    void SetSelection(const TSelChIdentArr &ASelection);
    void SelectFirst100();
    int SelectedCount() const;
    void ClearSelection();

    // State of the running search.
    int FindSerial = 0;
    int FindIndex = 0;
    int FindTypeCode = 0;

private:
    std::vector<TQuorChannelInfo *> m_items;
    bool m_owns;
};
