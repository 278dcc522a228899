#include "model/TFlatItem.h"

#include "model/QuorExceptions.h"

#include <type_traits>

// ---- TFlatText ------------------------------------------------------------------------------

TFlatText::TFlatText(const QString &AText)
{
    if (!AText.isEmpty())
        d = new Data{{1}, AText};
}

TFlatText::TFlatText(const TFlatText &AOther) noexcept : d(AOther.d)
{
    if (d)
        d->ref.fetch_add(1, std::memory_order_relaxed);
}

TFlatText &TFlatText::operator=(const TFlatText &AOther) noexcept
{
    if (AOther.d)
        AOther.d->ref.fetch_add(1, std::memory_order_relaxed);
    release();
    d = AOther.d;
    return *this;
}

TFlatText &TFlatText::operator=(TFlatText &&AOther) noexcept
{
    if (this != &AOther) {
        release();
        d = AOther.d;
        AOther.d = nullptr;
    }
    return *this;
}

TFlatText &TFlatText::operator=(const QString &AText)
{
    TFlatText t(AText);
    return *this = std::move(t);
}

void TFlatText::release() noexcept
{
    if (d && d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete d;
    d = nullptr;
}

// ---- Assign ---------------------------------------------------------------------------------

// Walks the class levels of the source from TFlatItem down; each level copies its own fields
// when the destination is of that level's class too.
struct TFlatItemAssign {
    template <class T>
    static void levels(const T &src, TFlatItem &dst)
    {
        if constexpr (std::is_same_v<T, TFlatItem>) {
            dst.AssignOwn(src);
        } else {
            levels<typename T::TBase>(src, dst);
            if (T::ClassContains(dst.ItemType()))
                static_cast<T &>(dst).T::AssignOwn(src);
        }
    }
};

namespace {
bool knownClass(std::uint8_t t)
{
    return t < DataTypeCount || t == FlatItemTypeNone;
}
} // namespace

void TFlatItem::Assign(const TFlatItem &ASource)
{
    if (!knownClass(ItemType()) || !knownClass(ASource.ItemType()))
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(QString::fromLatin1(ASource.ClassName()), QString::fromLatin1(ClassName())));
    if (&ASource == this)
        return;
    VisitFlatItemType(ASource.ItemType(), [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        TFlatItemAssign::levels<T>(static_cast<const T &>(ASource), *this);
    });
}

const char *TFlatItem::ClassNameOf(std::uint8_t AType)
{
    static const char *const names[DataTypeCount] = {
        "TFlatItemRqAnlg",   "TFlatItemRqBin",      "TFlatItemRqAlrm",     "TFlatItemSensAnlg",
        "TFlatItemSensAlrm", "TFlatItemSensBin",    "TFlatItemLoggerAnlg", "TFlatItemLoggerBin",
        "TFlatItemMulAnlg",  "TFlatItemMulBin",     "TFlatItemMulAlrm",    "TFlatItemTarnAnlg",
        "TFlatItemTarnBin",  "TFlatItemTarnAlrm",   "TFlatItemWifiSensAnlg", "TFlatItemWifiSensAlrm",
    };
    if (AType < DataTypeCount)
        return names[AType];
    return AType == FlatItemTypeNone ? "TFlatItem" : "(unknown)";
}
