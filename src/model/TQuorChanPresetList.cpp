#include "TQuorChanPresetList.h"

#include "model/QuorExceptions.h"
#include "platform/AppRegIni.h"

#include <QRegularExpression>
#include <algorithm>

const QString TQuorChanPresetList::NoDatabaseSection =
    QStringLiteral("{00000000-0000-0000-0000-000000000000}");

TQuorChanPresetList::TQuorChanPresetList() : m_section(NoDatabaseSection) {}

TQuorChanPresetList::~TQuorChanPresetList() = default;

void TQuorChanPresetList::SetRegistry(AppRegIni *ARegIni)
{
    m_registry = ARegIni;
    m_keyPath = ARegIni ? QStringLiteral("Quor") + u'\\' + QStringLiteral("ViewerChannelPresets") : QString();
}

void TQuorChanPresetList::SetSection(const QString &AGuid)
{
    // The GUID becomes a level of the settings path: only the braced form is taken, so no
    // text from the database can name another section. Registry keys ignore letter case,
    // so one spelling is kept.
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    m_section = guid.match(AGuid).hasMatch() ? AGuid.toUpper() : NoDatabaseSection;
}

QString TQuorChanPresetList::registrySection() const { return m_keyPath + u'\\' + m_section; }

void TQuorChanPresetList::requireRegistry(const char *AOperation) const
{
    if (!m_registry)
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.") + QLatin1String(AOperation) +
                           QStringLiteral(" - registry writer object not assigned"));
}

void TQuorChanPresetList::sort()
{
    std::stable_sort(m_presets.begin(), m_presets.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->Name(), b->Name(), Qt::CaseInsensitive) < 0;
    });
}

int TQuorChanPresetList::IndexOf(const TQuorChanPreset *APreset) const
{
    for (std::size_t i = 0; i < m_presets.size(); ++i)
        if (m_presets[i].get() == APreset)
            return int(i);
    return -1;
}

TQuorChanPreset *TQuorChanPresetList::FindByName(const QString &AName) const
{
    for (const auto &p : m_presets)
        if (p->Name() == AName)
            return p.get();
    return nullptr;
}

bool TQuorChanPresetList::Exists(const QString &AName) const { return FindByName(AName) != nullptr; }

bool TQuorChanPresetList::Add(std::unique_ptr<TQuorChanPreset> &APreset)
{
    if (!APreset)
        throw EQuorAppView(
            QStringLiteral("[internal] TQuorChanPresetList.Add(APreset: TQuorChanPreset) - APreset is nil"));
    if (Exists(APreset->Name()))
        return false;
    m_presets.push_back(std::move(APreset));
    sort();
    return true;
}

TQuorChanPreset *TQuorChanPresetList::AddIfUnique(const QString &AName, const TQuorChannelInfoList *AChanList)
{
    auto p = TQuorChanPreset::CreateFromChanList(AName, AChanList);
    TQuorChanPreset *raw = p.get();
    if (!Add(p))
        throw EQuorAppView(QStringLiteral("TQuorChanPresetList.AddIfUnique - preset with name \"") + raw->Name() +
                           QStringLiteral("\" already exists!"));
    return raw;
}

TQuorChanPreset *TQuorChanPresetList::AddAndStoreToRegistry(const QString &AName,
                                                            const TQuorChannelInfoList *AChanList)
{
    requireRegistry("AddAndStoreToRegistry");
    TQuorChanPreset *p = AddIfUnique(AName, AChanList);
    // Stored under the trimmed name the preset carries, so that deleting it removes the value.
    m_registry->WriteString(registrySection(), p->Name(), p->PresetText());
    return p;
}

TQuorChanPreset *TQuorChanPresetList::AddAndStoreToRegistry(std::unique_ptr<TQuorChanPreset> &APreset)
{
    requireRegistry("AddAndStoreToRegistry");
    TQuorChanPreset *raw = APreset.get();
    if (!Add(APreset))
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.AddAndStoreToRegistry - preset with name \"") +
                           raw->Name() + QStringLiteral("\" already exists!"));
    m_registry->WriteString(registrySection(), raw->Name(), raw->PresetText());
    return raw;
}

void TQuorChanPresetList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    if (m_presets[std::size_t(AIndex)].get() == CurrentPreset)
        CurrentPreset = nullptr;
    m_presets.erase(m_presets.begin() + AIndex);
}

// Names in the list are always trimmed; a name typed with blanks still finds its preset.
void TQuorChanPresetList::Delete(const QString &AName)
{
    const TQuorChanPreset *p = FindByName(AName.trimmed());
    Delete(p ? IndexOf(p) : -1);
}

void TQuorChanPresetList::Delete(const TQuorChanPreset *APreset) { Delete(IndexOf(APreset)); }

void TQuorChanPresetList::DeleteAndRemoveFromRegistry(const QString &AName)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const QString name = AName.trimmed();
    Delete(name);
    m_registry->DeleteKey(registrySection(), name);
}

void TQuorChanPresetList::DeleteAndRemoveFromRegistry(const TQuorChanPreset *APreset)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const int index = IndexOf(APreset);
    if (index < 0)
        return;
    const QString name = APreset->Name();
    Delete(index);
    m_registry->DeleteKey(registrySection(), name);
}

void TQuorChanPresetList::Rename(TQuorChanPreset *APreset, const QString &ANewName)
{
    if (IndexOf(APreset) < 0)
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.Rename - APreset is not in list"));
    // Compared as it will be stored: a name differing only by surrounding blanks is the same
    // name, and two presets must never end up with one name (the second would overwrite the
    // first's stored value).
    const TQuorChanPreset *holder = FindByName(ANewName.trimmed());
    if (holder == APreset)
        return;
    if (holder)
        throw EQuorAppView(
            QStringLiteral("[internal] TQuorChanPresetList.Rename - Preset with NewName already exists"));
    APreset->NewName(ANewName);
    sort();
}

void TQuorChanPresetList::RenameAndStoreToRegistry(TQuorChanPreset *APreset, const QString &ANewName)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const QString oldName = APreset ? APreset->Name() : QString();
    Rename(APreset, ANewName);
    if (oldName != APreset->Name()) {
        m_registry->DeleteKey(registrySection(), oldName);
        m_registry->WriteString(registrySection(), APreset->Name(), APreset->PresetText());
    }
}

void TQuorChanPresetList::LoadFromRegistry()
{
    requireRegistry("LoadFromRegistry");
    Clear();
    const QString section = registrySection();
    const QStringList names = m_registry->ReadSection(section);
    for (const QString &name : names) {
        auto p = TQuorChanPreset::CreateFromStr(name, m_registry->ReadString(section, name));
        Add(p); // a refused duplicate is freed with p
    }
    sort();
}

void TQuorChanPresetList::Clear()
{
    m_presets.clear();
    CurrentPreset = nullptr;
}
