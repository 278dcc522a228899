#pragma once
// The channel presets of one database, sorted by name without regard to letter case, mirrored
// in the settings store: section "Quor\ViewerChannelPresets\<database GUID>", one value per
// preset (name = preset name, data = preset text).
#include "model/TQuorChanPreset.h"

#include <QString>
#include <memory>
#include <vector>

class AppRegIni;
class TQuorChannelInfoList;

class TQuorChanPresetList {
public:
    static const QString NoDatabaseSection; // "{00000000-0000-0000-0000-000000000000}"

    TQuorChanPresetList();
    ~TQuorChanPresetList();
    TQuorChanPresetList(const TQuorChanPresetList &) = delete;
    TQuorChanPresetList &operator=(const TQuorChanPresetList &) = delete;

    // Binds the list to a settings store (not taken over: the program's store outlives every
    // list); nullptr unbinds it.
    void SetRegistry(AppRegIni *ARegIni);
    AppRegIni *Registry() const { return m_registry; }
    const QString &KeyPath() const { return m_keyPath; }

    // The database GUID of the connection; anything but a braced GUID selects the all-zero one.
    void SetSection(const QString &AGuid);
    const QString &Section() const { return m_section; }

    int Count() const { return int(m_presets.size()); }
    TQuorChanPreset *GetItem(int AIndex) const { return m_presets.at(std::size_t(AIndex)).get(); }
    int IndexOf(const TQuorChanPreset *APreset) const;
    // Exact, case-sensitive comparison of the stored names.
    bool Exists(const QString &AName) const;
    TQuorChanPreset *FindByName(const QString &AName) const;

    // Takes the preset over and returns true, or leaves it with the caller and returns false
    // when its name exists. An empty pointer raises.
    bool Add(std::unique_ptr<TQuorChanPreset> &APreset);
    // Adds the presets in their order, as Add one by one would (a name already listed, or met
    // before in APresets, stays out), sorting once; returns the number taken. Empty pointers
    // are skipped.
    int AddMany(std::vector<std::unique_ptr<TQuorChanPreset>> &&APresets);
    // A preset of the list's selection; raises when the name exists.
    TQuorChanPreset *AddIfUnique(const QString &AName, const TQuorChannelInfoList *AChanList);
    TQuorChanPreset *AddAndStoreToRegistry(const QString &AName, const TQuorChannelInfoList *AChanList);
    TQuorChanPreset *AddAndStoreToRegistry(std::unique_ptr<TQuorChanPreset> &APreset);

    void Delete(const QString &AName);
    void Delete(const TQuorChanPreset *APreset);
    void Delete(int AIndex);
    void DeleteAndRemoveFromRegistry(const QString &AName);
    void DeleteAndRemoveFromRegistry(const TQuorChanPreset *APreset);

    void Rename(TQuorChanPreset *APreset, const QString &ANewName);
    void RenameAndStoreToRegistry(TQuorChanPreset *APreset, const QString &ANewName);

    void LoadFromRegistry();
    void Clear();

    // The preset the user interface shows as current; not owned, nullptr for none.
    TQuorChanPreset *CurrentPreset = nullptr;

private:
    QString registrySection() const;
    void requireRegistry(const char *AOperation) const;
    void sort();
    // Where a preset of this name goes in the sorted list: after those that compare equal.
    std::vector<std::unique_ptr<TQuorChanPreset>>::const_iterator insertPos(const QString &AName) const;

    std::vector<std::unique_ptr<TQuorChanPreset>> m_presets;
    AppRegIni *m_registry = nullptr;
    QString m_keyPath;
    QString m_section;
};
