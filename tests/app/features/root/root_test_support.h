#pragma once
// A key-value store for the root tests whose answers can fail or be held back.

#include "core/general_info/local_key_value_db.h"

#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtTest/QTest>

#include <functional>
#include <memory>

template <typename T>
T await(QFuture<T> future)
{
    for (int i = 0; i < 2000 && !future.isFinished(); ++i)
        QTest::qWait(5);
    if (!future.isFinished())
        qFatal("operation did not complete");
    return future.result();
}

class FakeKeyValueDB : public LocalKeyValueDB {
public:
    QHash<QString, QString> values;
    bool broken = false;    // every operation fails with "store unavailable"
    bool holdAnswers = false; // answers wait until release()
    int writes = 0;

    QFuture<Result<QString>> getValue(const QString& key) override
    {
        return answer<QString>([this, key] {
            return broken ? Result<QString>::failure(QStringLiteral("store unavailable"))
                          : Result<QString>::success(values.value(key));
        });
    }

    QFuture<VoidResult> storeData(const KeyValueEntries& data) override
    {
        return answer<Unit>([this, data] {
            if (broken)
                return VoidResult::failure(QStringLiteral("store unavailable"));
            ++writes;
            for (const auto& [k, v] : data)
                values.insert(k, v);
            return VoidResult::success(Unit{});
        });
    }

    int held() const { return int(m_held.size()); }
    // Answers the i-th held operation (in the order they were asked).
    void release(int i) { m_held.takeAt(i)(); }

private:
    template <typename T>
    QFuture<Result<T>> answer(std::function<Result<T>()> make)
    {
        if (!holdAnswers)
            return QtFuture::makeReadyFuture(make());
        // The operation takes effect when asked, as in the real store; only its answer waits.
        auto promise = std::make_shared<QPromise<Result<T>>>();
        promise->start();
        m_held.append([promise, result = make()] {
            promise->addResult(result);
            promise->finish();
        });
        return promise->future();
    }

    QList<std::function<void()>> m_held;
};
