#pragma once
// Names of fields and parameters as the data layer matches them: without
// regard to case (Unicode simple case folding, as SameText compares), accents
// exact: "Situação" finds "SITUAÇÃO", never "SITUACAO". A name is folded once,
// when its field or parameter is made; a lookup folds the wanted name while it
// hashes and compares it, copying nothing, so a save that asks for hundreds of
// names per row pays for the names it asks, not for the list it asks in.
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

namespace ne::data {

// Calls `unit` with each UTF-16 unit of `name` folded.
template <typename Unit>
void ForEachFoldedUnit(QStringView name, Unit&& unit)
{
    const QChar* text = name.data();
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            unit(char16_t(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[++i].unicode()));
            if (QChar::requiresSurrogates(folded)) {
                unit(QChar::highSurrogate(folded));
                unit(QChar::lowSurrogate(folded));
            } else {
                unit(char16_t(folded));
            }
        } else {
            unit(char16_t(QChar::toCaseFolded(char32_t(c))));
        }
    }
}

inline QString FoldName(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    ForEachFoldedUnit(name, [&](char16_t unit) { folded.append(QChar(unit)); });
    return folded;
}

// The hash of the folded name: FoldedHash(n) == FoldedHash(FoldName(n)).
inline std::size_t FoldedHash(QStringView name)
{
    std::size_t hash = 14695981039346656037ull;
    ForEachFoldedUnit(name, [&](char16_t unit) { hash = (hash ^ unit) * 1099511628211ull; });
    return hash;
}

// `name` folded is `folded`. Simple folding keeps a name's length in UTF-16
// units, so names of other lengths differ at once.
inline bool MatchesFolded(QStringView folded, QStringView name)
{
    if (folded.size() != name.size())
        return false;
    const QChar* wanted = folded.data();
    qsizetype at = 0;
    bool same = true;
    ForEachFoldedUnit(name, [&](char16_t unit) {
        same = same && at < folded.size() && wanted[at].unicode() == unit;
        ++at;
    });
    return same;
}

// Items by name (the first of a name wins) with their positions in their list,
// for items that keep their folded name (T::FoldedName()). The index holds
// pointers: whoever owns the items clears it when they change.
template <typename T>
class NameIndex {
public:
    bool Empty() const { return count_ == 0; }
    void Clear()
    {
        slots_.clear();
        count_ = 0;
    }

    void Add(T* item, int position) { Place({FoldedHash(item->FoldedName()), item, position}); }

    T* Find(QStringView name) const { return Lookup(name).item; }
    // The position of the item of that name; -1 when none.
    int PositionOf(QStringView name) const { return Lookup(name).position; }

private:
    struct Slot {
        std::size_t hash = 0;
        T* item = nullptr;
        int position = -1;
    };
    std::size_t Mask() const { return slots_.size() - 1; }

    void Place(const Slot& entry)
    {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        for (std::size_t at = entry.hash & Mask();; at = (at + 1) & Mask()) {
            Slot& slot = slots_[at];
            if (!slot.item) {
                slot = entry;
                ++count_;
                return;
            }
            if (slot.hash == entry.hash && slot.item->FoldedName() == entry.item->FoldedName())
                return;
        }
    }

    const Slot& Lookup(QStringView name) const
    {
        static const Slot none;
        if (count_ == 0)
            return none;
        const std::size_t hash = FoldedHash(name);
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot& slot = slots_[at];
            if (!slot.item)
                return none;
            if (slot.hash == hash && MatchesFolded(slot.item->FoldedName(), name))
                return slot;
        }
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.item)
                Place(slot);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace ne::data
