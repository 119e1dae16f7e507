#pragma once
// The first position of each key in a list that mostly grows at its end, kept next to the list so
// a lookup does not scan it. Entries appended since the last lookup are taken in then; a list that
// shrank, or whose last known entry changed, is indexed again from scratch.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

template <typename T>
class FirstPositionIndex {
public:
    using KeyOf = QString (*)(const T&);
    explicit FirstPositionIndex(KeyOf keyOf) : m_keyOf(keyOf) {}

    void invalidate()
    {
        m_first.clear();
        m_indexed = 0;
        m_lastKey.clear();
    }

    // The first position whose key is key in list, or -1; an empty key is never found.
    qsizetype find(const QList<T>& list, const QString& key)
    {
        if (key.isEmpty())
            return -1;
        sync(list);
        auto it = m_first.constFind(key);
        if (it == m_first.cend())
            return -1;
        if (*it < list.size() && m_keyOf(list.at(*it)) == key)
            return *it;
        // The list was changed behind the index's back: index it again.
        invalidate();
        sync(list);
        it = m_first.constFind(key);
        return it == m_first.cend() ? -1 : *it;
    }

    // The entry at pos, whose key was oldKey, now has newKey.
    void replaced(qsizetype pos, const QString& oldKey, const QString& newKey)
    {
        if (oldKey == newKey || pos >= m_indexed)
            return;
        if (!oldKey.isEmpty()) {
            const auto it = m_first.constFind(oldKey);
            // A later entry with the old key may now be the first one.
            if (it != m_first.cend() && *it == pos) {
                invalidate();
                return;
            }
        }
        if (!newKey.isEmpty()) {
            const auto it = m_first.find(newKey);
            if (it == m_first.end())
                m_first.insert(newKey, pos);
            else if (*it > pos)
                *it = pos;
        }
        if (pos == m_indexed - 1)
            m_lastKey = newKey;
    }

private:
    void sync(const QList<T>& list)
    {
        if (list.size() < m_indexed || (m_indexed > 0 && m_keyOf(list.at(m_indexed - 1)) != m_lastKey))
            invalidate();
        for (qsizetype i = m_indexed; i < list.size(); ++i) {
            const QString k = m_keyOf(list.at(i));
            if (!k.isEmpty() && !m_first.contains(k))
                m_first.insert(k, i);
        }
        m_indexed = list.size();
        m_lastKey = m_indexed > 0 ? m_keyOf(list.at(m_indexed - 1)) : QString();
    }

    KeyOf m_keyOf;
    QHash<QString, qsizetype> m_first;
    qsizetype m_indexed = 0;
    QString m_lastKey;
};
